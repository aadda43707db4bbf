#!/usr/bin/env bash
# Builds what runs (the web app, the host, the local service; the tests are left to
# scripts/test.sh), starts the local service and opens the desktop client pointed at it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${ZEV_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" zev-desktop zev-server

server_pid=
if [[ -x "$build_dir/server/zev-server" ]]; then
  data_dir=${ZEV_SERVER_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/zev-server}
  # The TLS listener (storage, updates) on 8788 uses the build's development certificate, which
  # this build of the desktop client pins.
  tls_args=()
  [[ -f "$build_dir/dev-tls/tls.crt" ]] && tls_args=(--tls-cert "$build_dir/dev-tls/tls.crt" --tls-key "$build_dir/dev-tls/tls.key")
  "$build_dir/server/zev-server" --port 8787 "${tls_args[@]}" --data "$data_dir" &
  server_pid=$!
  trap '[[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true' EXIT
fi

# Qt's web engine refuses its sandbox when run as root.
if [[ $(id -u) -eq 0 ]]; then
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"
fi
"$build_dir/host/zev-desktop"
