#!/usr/bin/env bash
# The cost of a bare visit of the login page: wrk sends GET / without any
# cookie, so every request is a new browser's first visit. Each server is
# pinned to the same processors (SERVER_CPUS), wrk to others (CLIENT_CPUS);
# with BEFORE set to another build's binary, the two run in turns, RUNS
# rounds, in one run of this script. Prints requests per second, p50, p99,
# the sessions the server holds afterwards (/metrics) and its resident
# memory's growth.
#
#   bash bench/login_visit.sh [SERVER_BINARY]   (default build/weekly-report)
# Environment: BEFORE (a second binary to compare), DURATION (wrk seconds,
# 10), CONNECTIONS (50), RUNS (1), SERVER_CPUS (2,3), CLIENT_CPUS (4-7),
# WRK_THREADS (4).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
AFTER="${1:-$ROOT/build/weekly-report}"
BEFORE="${BEFORE:-}"
DURATION="${DURATION:-10}"
CONNECTIONS="${CONNECTIONS:-50}"
RUNS="${RUNS:-1}"
SERVER_CPUS="${SERVER_CPUS:-2,3}"
CLIENT_CPUS="${CLIENT_CPUS:-4-7}"
WRK_THREADS="${WRK_THREADS:-4}"
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }
command -v taskset >/dev/null || { echo "taskset is missing (apt-get install util-linux)" >&2; exit 1; }
for binary in "$AFTER" $BEFORE; do
  [ -x "$binary" ] || { echo "no server binary at $binary" >&2; exit 1; }
done
source "$ROOT/bench/bench_server.sh"
ulimit -n 8192 2>/dev/null || true

cat >"$WORK/visit.lua" <<'LUA'
function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("RESULT %d %.1f %.0f %.0f %d %d\n", summary.requests,
    summary.requests / (summary.duration / 1e6), latency:percentile(50), latency:percentile(99),
    e.connect + e.read + e.write + e.timeout, e.status))
end
LUA

sessions_of() {  # the sessions the server at BASE holds, anonymous and logged in
  curl -fs "$BASE/metrics" | awk '/^weekly_report_sessions\{/ { n += $2 } END { print n + 0 }'
}

visit() {  # name binary -> one row
  SERVER="$2"
  BENCH_SERVER_CPUS="$SERVER_CPUS" bench_start_server "$1" min
  local idle_kb result requests rps p50 p99 errors non2xx
  idle_kb="$(bench_rss_kb "$SERVER_PID")"
  result="$(taskset -c "$CLIENT_CPUS" wrk -t"$WRK_THREADS" -c"$CONNECTIONS" -d"${DURATION}s" --timeout 5s \
    -s "$WORK/visit.lua" "$BASE/" | grep '^RESULT')"
  read -r _ requests rps p50 p99 errors non2xx <<<"$result"
  printf '%-22s %10d %9.0f %8.2f %8.2f %7d %7d %9d %10.1f\n' "$1" "$requests" "$rps" "$(echo "$p50 / 1000" | bc -l)" \
    "$(echo "$p99 / 1000" | bc -l)" "$errors" "$non2xx" "$(sessions_of)" \
    "$(echo "($(bench_rss_kb "$SERVER_PID") - $idle_kb) / 1024" | bc -l)"
  bench_stop_server "$1"
}

echo "== GET / without a cookie: servers on processors $SERVER_CPUS, wrk on $CLIENT_CPUS, $CONNECTIONS connections, ${DURATION}s"
printf '%-22s %10s %9s %8s %8s %7s %7s %9s %10s\n' what requests req/s p50_ms p99_ms errors non2xx sessions growth_MB
for run in $(seq "$RUNS"); do
  [ -n "$BEFORE" ] && visit "before" "$BEFORE"
  visit "after" "$AFTER"
done
