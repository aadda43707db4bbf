#!/usr/bin/env bash
# Builds the web app into web/dist, then the host (which embeds web/dist) and the local service.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${ZEV_BUILD_DIR:-$root/build}

(cd "$root/web" && npm run build)

werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV_WERROR=$werror
cmake --build "$build_dir"
