#!/usr/bin/env bash
# Loopback load on the local service: requests per second and p99 latency of /health and of
# an authenticated GET (token check and one user lookup), measured with wrk.
# Usage: bench/server/http.sh [seconds per run, default 5] [connections, default 32]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${ZEV_BUILD_DIR:-$root/build}
server=$build_dir/server/zev-server
duration=${1:-5}
connections=${2:-32}

command -v wrk >/dev/null || { echo "wrk is not installed" >&2; exit 1; }
[[ -x $server ]] || { echo "no server at $server (build first)" >&2; exit 1; }

data_dir=$(mktemp -d)
log=$(mktemp)
"$server" --port 0 --data "$data_dir" --test-mode --quiet >"$log" 2>&1 &
pid=$!
cleanup() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$data_dir" "$log"
}
trap cleanup EXIT

port=
for _ in $(seq 1 100); do
  port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")
  [[ -n $port ]] && break
  sleep 0.05
done
[[ -n $port ]] || { echo "server did not start:"; cat "$log"; exit 1; } >&2
origin=http://127.0.0.1:$port

token=$(curl -sf -X POST -H 'Content-Type: application/json' "$origin/__test/seed" \
  -d '{"users":[{"username":"bench","email":"bench@example.test","password":"bench-password"}]}' |
  sed -n 's/.*"token":"\([^"]*\)".*/\1/p')
[[ -n $token ]] || { echo "could not seed the bench user" >&2; exit 1; }

run() {
  local name=$1
  shift
  local out rps p99
  out=$(wrk -t2 -c"$connections" -d"${duration}s" --latency "$@")
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  errors=$(awk '/Non-2xx or 3xx responses:/ {print $5}' <<<"$out")
  printf '%-34s %12s req/s   p99 %8s   non-2xx %s\n' "$name" "$rps" "$p99" "${errors:-0}"
}

echo "zev-server on $origin: wrk, 2 threads, $connections connections, ${duration}s per run"
run "GET /health" "$origin/health"
run "GET /api/me/capabilities (bearer)" -H "Authorization: Bearer $token" -H "X-Quen-Client-Version: 4.2.18" \
  "$origin/api/me/capabilities"
