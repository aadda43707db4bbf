#!/usr/bin/env bash
# Runs every test: C++ unit and service tests (ctest), web unit tests (Vitest), and the
# end-to-end tests in Debian's Chromium and in the real host under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${ZEV_BUILD_DIR:-$root/build}
export ZEV_BUILD_DIR=$build_dir

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

status=0
run() {
  echo "==> $*"
  if ! "$@"; then
    echo "FAILED: $*"
    status=1
  fi
}

run ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
run bash -c "cd '$root/web' && npm run typecheck && npm run lint && npm test"
run bash -c "cd '$root/web' && npm run e2e"

if ((status)); then
  echo "some test suites failed"
fi
exit $status
