#!/bin/sh
# Builds and runs the local service's fan-out benchmark in its own build directory.
#   bench/realtime/fanout-bench.sh [users] [sockets per user] [rounds]
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZEV_BENCH_BUILD_DIR:-/tmp/zev-bench-realtime}
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" zev_realtime_fanout_bench >/dev/null
exec "$build/server/zev_realtime_fanout_bench" "$@"
