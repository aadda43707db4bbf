#!/usr/bin/env bash
# The direct-message soak at full size: 1,000 messages sent while the sockets drop at random
# moments and the local service restarts once; every message must arrive exactly once and in
# order. Prints the test's result and how long it took. The test suite runs it at 60 messages.
#   bench/messaging/soak.sh [messages] [seed]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/web"
start=$(date +%s)
ZEV_SOAK_MESSAGES=${1:-1000} ZEV_SOAK_SEED=${2:-14} npx vitest run --config vitest.e2e.config.ts e2e/chat/soak.e2e.ts
echo "soak of ${1:-1000} messages: $(( $(date +%s) - start )) s"
