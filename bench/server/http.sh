#!/usr/bin/env bash
# Loopback load on the local service, measured with wrk: requests per second and p99 latency of
# a signed-in GET (/api/me/capabilities: token check and one user lookup) against /health (the
# bare floor: no token, no database), each on the service with one I/O thread per core it has
# and on the same service limited to one thread, with 10,000 and then 100,000 accounts in the
# store. Each figure is the median of several runs; the order of the variants rotates from run to
# run and the ratios are paired run by run.
# The load generator takes CPU too, so each figure comes in two layouts:
#   shared  wrk and the service on all cores, as the kernel places them (wrk: half the cores in
#           threads, the service: one thread per core);
#   split   wrk pinned to its own cores and the service (and its threads) to the rest, so neither
#           takes the other's time (taskset; wrk gets ZEV_BENCH_WRK_CORES cores, default half).
# Goal: the signed-in route on all cores at least 3 times the one-thread figure of before (22k
# req/s) and its p99 under 5 ms at 64 connections.
# Usage: bench/server/http.sh [seconds per run, default 5] [runs, default 3] [connections, default 64]
#                             [layouts: shared, split or both (default)]
# ZEV_SERVER=path runs another build of the service (say, the one before a change).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${ZEV_BUILD_DIR:-$root/build}
server=${ZEV_SERVER:-$build_dir/server/zev-server}
duration=${1:-5}
runs=${2:-3}
connections=${3:-64}
layouts=${4:-both}
cores=$(nproc)
wrk_cores=${ZEV_BENCH_WRK_CORES:-$((cores / 2 > 0 ? cores / 2 : 1))}
case $layouts in
  both) layouts="shared split" ;;
  shared | split) ;;
  *) echo "layouts: shared, split or both" >&2; exit 2 ;;
esac
if [[ $layouts == *split* ]] && ((wrk_cores < 1 || wrk_cores >= cores)); then
  echo "the split layout needs at least 2 cores and 1 to $((cores - 1)) of them for wrk" >&2
  exit 2
fi
GOAL_RPS=66000
GOAL_P99_MS=5

for tool in wrk sqlite3 curl taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
[[ -x $server ]] || { echo "no server at $server (build first)" >&2; exit 1; }

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# start_service NAME THREADS CPUS: starts a service with its own data folder on those CPUs (a
# taskset list); sets origin_NAME, token_NAME, data_NAME.
start_service() {
  local name=$1 threads=$2 cpus=$3 dir=$scratch/$1 port=
  mkdir -p "$dir/data"
  taskset -c "$cpus" "$server" --port 0 --tls-port 0 --threads "$threads" --data "$dir/data" --test-mode --quiet \
    >"$dir/log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 200); do
    port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$dir/log")
    [[ -n $port ]] && break
    sleep 0.05
  done
  [[ -n $port ]] || { echo "the $name service did not start:"; cat "$dir/log"; exit 1; } >&2
  local origin=http://127.0.0.1:$port token
  token=$(curl -sf -X POST -H 'Content-Type: application/json' "$origin/__test/seed" \
    -d '{"users":[{"username":"bench","email":"bench@example.test","password":"bench-password"}]}' |
    sed -n 's/.*"token":"\([^"]*\)".*/\1/p')
  [[ -n $token ]] || { echo "could not seed the bench user on the $name service" >&2; exit 1; }
  printf -v "origin_$name" '%s' "$origin"
  printf -v "token_$name" '%s' "$token"
  printf -v "data_$name" '%s' "$dir/data"
}

# fill_accounts NAME TOTAL: other accounts up to TOTAL in that service's store (written beside
# the running service, as SQLite allows).
fill_accounts() {
  local data=data_$1 db
  db=${!data}/zev.sqlite3
  [[ -f $db ]] || { echo "no database in ${!data}" >&2; exit 1; }
  sqlite3 "$db" "PRAGMA busy_timeout = 10000;
    WITH RECURSIVE n(i) AS (SELECT (SELECT COUNT(*) FROM users) UNION ALL SELECT i + 1 FROM n WHERE i < $2)
    INSERT INTO users (id, username, email, created_at)
    SELECT printf('fill-%08d', i), printf('fill%08d', i), printf('fill%08d@example.test', i), 0 FROM n WHERE i < $2;" >/dev/null
}

# One wrk run of a variant (LAYOUT_SERVICE:ROUTE); prints "req/s p99-ms non-2xx".
measure() {
  local service=${1%%:*} route=${1#*:} origin token out wrk_cpus threads
  origin=origin_$service
  token=token_$service
  if [[ $service == split_* ]]; then
    wrk_cpus=0-$((wrk_cores - 1))
    threads=$wrk_cores
  else
    wrk_cpus=0-$((cores - 1))
    threads=$((cores / 2 > 0 ? cores / 2 : 1))
  fi
  ((threads > connections)) && threads=$connections
  if [[ $route == health ]]; then
    out=$(taskset -c "$wrk_cpus" wrk -t"$threads" -c"$connections" -d"${duration}s" --latency "${!origin}/health")
  else
    out=$(taskset -c "$wrk_cpus" wrk -t"$threads" -c"$connections" -d"${duration}s" --latency \
      -H "Authorization: Bearer ${!token}" -H "X-Quen-Client-Version: 4.2.18" "${!origin}/api/me/capabilities")
  fi
  awk '
    /^Requests\/sec:/ { rps = $2 }
    $1 == "99%" { v = $2; ms = v + 0; if (v ~ /us$/) ms /= 1000; else if (v ~ /[^m]s$/) ms *= 1000; p99 = ms }
    /Non-2xx or 3xx responses:/ { bad = $5 }
    END { printf "%s %.3f %d\n", rps, p99, bad }' <<<"$out"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
spread() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }'; }

services=()
variants=()
for layout in $layouts; do
  if [[ $layout == shared ]]; then
    start_service shared_all "$cores" "0-$((cores - 1))"
    start_service shared_one 1 "0-$((cores - 1))"
  else
    start_service split_all "$((cores - wrk_cores))" "$wrk_cores-$((cores - 1))"
    start_service split_one 1 "$wrk_cores"
  fi
  services+=("${layout}_all" "${layout}_one")
  variants+=("${layout}_all:signed-in" "${layout}_all:health" "${layout}_one:signed-in" "${layout}_one:health")
done
echo "load average now: $(cut -d" " -f1-3 /proc/loadavg) on $cores cores (figures from a busy machine are not comparable)"
echo "zev-server on loopback: $connections connections, ${duration}s a run, $runs runs rotating"
for layout in $layouts; do
  if [[ $layout == shared ]]; then
    echo "  shared: wrk $((cores / 2 > 0 ? cores / 2 : 1)) threads and the service ($cores threads, or 1) on all $cores cores"
  else
    echo "  split:  wrk $wrk_cores threads on cores 0-$((wrk_cores - 1)); the service on cores $wrk_cores-$((cores - 1))" \
      "($((cores - wrk_cores)) threads), or 1 thread on core $wrk_cores"
  fi
done

for accounts in 10000 100000; do
  for service in "${services[@]}"; do fill_accounts "$service" "$accounts"; done
  declare -A rps=() p99=() bad=()
  for ((run = 0; run < runs; run++)); do
    for ((i = 0; i < ${#variants[@]}; i++)); do
      v=${variants[$(((i + run) % ${#variants[@]}))]}
      read -r r p b < <(measure "$v")
      rps[$v]+="$r "
      p99[$v]+="$p "
      bad[$v]=$((${bad[$v]:-0} + b))
    done
  done
  echo
  echo "$accounts accounts (median (min-max) of $runs runs)"
  for v in "${variants[@]}"; do
    printf '  %-22s %10.0f req/s (%s)   p99 %6.2f ms (%s)   non-2xx %s\n' "$v" \
      "$(tr ' ' '\n' <<<"${rps[$v]}" | grep . | median)" "$(tr ' ' '\n' <<<"${rps[$v]}" | grep . | spread)" \
      "$(tr ' ' '\n' <<<"${p99[$v]}" | grep . | median)" "$(tr ' ' '\n' <<<"${p99[$v]}" | grep . | spread)" "${bad[$v]}"
  done
  ratio() { paste -d' ' <(tr ' ' '\n' <<<"${rps[$1]}" | grep .) <(tr ' ' '\n' <<<"${rps[$2]}" | grep .) | awk '{ print $1 / $2 }' | median; }
  for layout in $layouts; do
    echo "  $layout:"
    printf '    signed-in / health, all threads   %.2fx   (the cost of the token check and the lookup)\n' \
      "$(ratio "${layout}_all:signed-in" "${layout}_all:health")"
    printf '    signed-in / health, one thread    %.2fx\n' "$(ratio "${layout}_one:signed-in" "${layout}_one:health")"
    printf '    signed-in, all threads / one      %.2fx\n' "$(ratio "${layout}_all:signed-in" "${layout}_one:signed-in")"
    r=$(tr ' ' '\n' <<<"${rps[${layout}_all:signed-in]}" | grep . | median)
    p=$(tr ' ' '\n' <<<"${p99[${layout}_all:signed-in]}" | grep . | median)
    printf '    goal: signed-in >= %d req/s (3x 22k) and p99 < %d ms at 64 connections: %s, %s\n' "$GOAL_RPS" "$GOAL_P99_MS" \
      "$(awk -v r="$r" -v g="$GOAL_RPS" 'BEGIN { print (r >= g ? "met" : "missed") }')" \
      "$(awk -v p="$p" -v g="$GOAL_P99_MS" 'BEGIN { print (p < g ? "met" : "missed") }')"
    eval "median_rps_${layout}_$accounts=$r"
  done
  unset rps p99 bad
done
echo
for layout in $layouts; do
  a=median_rps_${layout}_10000
  b=median_rps_${layout}_100000
  printf 'growth from 10,000 to 100,000 accounts (%s): signed-in req/s on all threads x%.2f\n' "$layout" \
    "$(awk -v a="${!a}" -v b="${!b}" 'BEGIN { print b / a }')"
done
