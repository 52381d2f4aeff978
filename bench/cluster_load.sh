#!/usr/bin/env bash
# Load benchmark of the production layout: 200 logged-in sessions posting
# through nginx over TLS onto two app processes on a three-node Galera
# cluster (each session: report page, post, report page again, no pause).
# Requests per second and p99 beside the same load on one app process
# reached directly (no nginx, no TLS); then every acknowledged post must be on
# every node. Loopback only, bounded in time, everything it starts is stopped.
#
#   bash bench/cluster_load.sh [SERVER_BINARY]   (default build/weekly-report)
# Environment: DURATION (seconds per run, default 20), SESSIONS (default 200),
# and the ports of tests/cluster/lib.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
WEEKLY_REPORT="${1:-${WEEKLY_REPORT:-$ROOT/build/weekly-report}}"
DURATION="${DURATION:-20}"
SESSIONS="${SESSIONS:-200}"
[ -x "$WEEKLY_REPORT" ] || { echo "no server binary at $WEEKLY_REPORT" >&2; exit 1; }
export NODE_PATH="${NODE_PATH:-$ROOT/tests/node/node_modules}"
# shellcheck source=tests/cluster/lib.sh
source "$ROOT/tests/cluster/lib.sh"
trap cluster_cleanup EXIT
start_watchdog $((DURATION * 2 + 600))

start_cluster
APP_POOL_SIZE="${APP_POOL_SIZE:-16}"
start_app 1
start_app 2
start_nginx
log "cluster, two app processes and nginx up"

# run NAME BASE: one load run, its figures in $RUN/NAME/stats.json
run() {
  mkdir -p "$RUN/$1"
  LOAD_PAUSE_MS=0 NODE_EXTRA_CA_CERTS="$RUN/nginx/tls/cert.pem" timeout $((DURATION + 600)) \
    node "$ROOT/tests/cluster/load.cjs" "$2" "http://127.0.0.1:$(app_port 1)" "http://127.0.0.1:$(app_port 2)" \
    $((SESSIONS / 2)) "$DURATION" "$RUN/$1" any >"$RUN/$1/stdout.log" 2>&1 \
    || { cat "$RUN/$1/stdout.log" >&2; fail "the load run $1 failed"; }
}
figures() {
  node -e 'const s = require(process.argv[1]);
    console.log(`${String(s.sessions).padStart(8)} ${s.per_second.toFixed(0).padStart(8)} ${s.p50_ms.toFixed(1).padStart(8)} ${s.p99_ms.toFixed(1).padStart(8)} ${String(s.failed).padStart(7)}`)' \
    "$RUN/$1/stats.json"
}

log "load: $SESSIONS sessions through nginx + TLS, two processes, three nodes, ${DURATION}s"
run cluster "$BASE"
log "load: $SESSIONS sessions on one process directly (node1 first), ${DURATION}s"
run single "http://127.0.0.1:$(app_port 1)"

cat "$RUN"/cluster/acked.txt "$RUN"/single/acked.txt >"$RUN/acked.txt"
ACKED=$(grep -c . "$RUN/acked.txt")
for n in 1 2 3; do
  got=$(count_acked "$n" "$RUN/acked.txt")
  [ "$got" = "$ACKED" ] || fail "node$n has $got rows for the $ACKED acknowledged posts"
done

echo
echo "Requests of logged-in sessions (report page, post, report page), ${DURATION}s each:"
echo "                                              sessions    req/s  p50 ms  p99 ms  failed"
printf '  %-42s %s\n' "nginx + TLS, 2 processes, 3 Galera nodes" "$(figures cluster)"
printf '  %-42s %s\n' "1 process directly, on the same cluster" "$(figures single)"
for r in cluster single; do
  node -e 'const f = require(process.argv[1]).failures; for (const [k, v] of Object.entries(f))
    console.log(`  ${process.argv[2]}: ${v.count} × ${k}: ${v.samples.join(" | ").slice(0, 200)}`)' "$RUN/$r/stats.json" "$r"
done
echo "  All $ACKED acknowledged posts are on each of the 3 nodes."
echo "  (bench/web_load.sh, one process on SQLite, report page only, 50 sessions: see bench/README.md)"
stop_watchdog
