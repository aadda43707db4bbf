#!/usr/bin/env bash
# Serving every embedded asset once against raw Brotli decoding of the same streams.
# Usage: bench/host/serve_assets.sh [passes]   (ZEV_BUILD_DIR defaults to <repo>/build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${ZEV_BUILD_DIR:-$root/build}
cmake --build "$build_dir" --target zev-bench-serve-assets >/dev/null
QT_QPA_PLATFORM=offscreen "$build_dir/host/tools/zev-bench-serve-assets" "${1:-15}"
