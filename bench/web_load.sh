#!/usr/bin/env bash
# Load benchmark of the web layer, loopback only, on SQLite:
#  1. the report page (wrk, keep-alive) with SESSIONS logged-in sessions on a
#     table of TASKS tasks, beside a bare handler of the same server in the
#     same run (GET /bench/bare, [web] bench_routes = true; a server without
#     that route is measured against its static style sheet instead):
#     requests per second, p50, p99 and the ratio report/bare;
#  2. the report page of that server (metrics on, the default) beside the
#     same page of a second server with [web] metrics = false, in turns of
#     RUNS rounds: requests per second and the ratio off/on (SKIP_METRICS=1
#     leaves it out);
#  3. a mixed run: MIX_SESSIONS logged-in keep-alive sessions for MIX_SECONDS
#     (read the page, post tasks, page through the grid; python3 asyncio
#     client), printing errors and p99, then checking that every post the
#     server acknowledged is in the table.
#
#   bash bench/web_load.sh [SERVER_BINARY]   (default build/weekly-report)
# Environment: DURATION (wrk seconds per side, default 10), SESSIONS (50),
# TASKS (10000), MIX_SESSIONS (200), MIX_SECONDS (60), RUNS (report/bare
# rounds, 1), SKIP_MIXED=1. Exit code 1 when an acknowledged post is missing.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SERVER="${1:-$ROOT/build/weekly-report}"
DURATION="${DURATION:-10}"
SESSIONS="${SESSIONS:-50}"
TASKS="${TASKS:-10000}"
MIX_SESSIONS="${MIX_SESSIONS:-200}"
MIX_SECONDS="${MIX_SECONDS:-60}"
RUNS="${RUNS:-1}"
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }
[ -x "$SERVER" ] || { echo "no server binary at $SERVER (cmake --build build --target weekly-report)" >&2; exit 1; }
source "$ROOT/bench/bench_server.sh"
ulimit -n 8192 2>/dev/null || true

bench_start_server load min
bench_fill_tasks "$TASKS"
BARE="$(bench_bare_path)"

# Logged-in sessions of the server at $BASE (register, log in, keep the
# session cookie) and a wrk script that spreads its requests over them.
# $1 names the files: $WORK/$1.cookies, $WORK/$1.lua.
login_sessions() {
  timeout 120 /usr/bin/python3 "$ROOT/bench/web_client.py" login "$BASE" $(seq -f "bench%g" "$SESSIONS") >"$WORK/$1.cookies"
  [ "$(wc -l <"$WORK/$1.cookies")" -eq "$SESSIONS" ] || { echo "not every session logged in" >&2; exit 1; }
  curl -fs -H "Cookie: wr_sid=$(head -1 "$WORK/$1.cookies")" "$BASE/" | grep -q 'id="grid1"' \
    || { echo "sessions did not reach the report page" >&2; exit 1; }
  {
    echo 'local ids = {'
    sed 's/.*/  "&",/' "$WORK/$1.cookies"
    echo '}'
    echo 'local n = 0'
    echo 'function setup(thread) thread:set("first", n); n = n + 1 end'
    echo 'function init(args) counter = first end'
    echo 'function request()'
    echo '  counter = counter + 1'
    echo '  return wrk.format("GET", "/", { ["Cookie"] = "wr_sid=" .. ids[(counter % #ids) + 1] })'
    echo 'end'
    echo "$SUMMARY"
  } >"$WORK/$1.lua"
}

# wrk prints one line "RESULT requests seconds rps p50_us p99_us errors non2xx".
SUMMARY='
function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("RESULT %d %.3f %.1f %.0f %.0f %d %d\n", summary.requests, summary.duration / 1e6,
    summary.requests / (summary.duration / 1e6), latency:percentile(50), latency:percentile(99),
    e.connect + e.read + e.write + e.timeout, e.status))
end'
login_sessions sessions
echo "$SUMMARY" >"$WORK/bare.lua"

run_wrk() {  # script path -> RESULT line
  wrk -t2 -c"$SESSIONS" -d"${DURATION}s" --timeout 5s -s "$1" "${3:-$BASE}$2" | grep '^RESULT'
}

print_result() {  # name, RESULT line
  read -r _ requests _ rps p50 p99 errors non2xx <<<"$2"
  awk -v n="$1" -v r="$requests" -v s="$rps" -v a="$p50" -v b="$p99" -v e="$errors" -v x="$non2xx" \
    'BEGIN { printf "%-14s %10d %9.0f %9.2f %9.2f %7d %7d\n", n, r, s, a / 1000, b / 1000, e, x }'
}

echo "== report page vs bare handler ($BARE): $SESSIONS sessions, $TASKS tasks, ${DURATION}s each, server $(basename "$SERVER")"
printf '%-14s %10s %9s %9s %9s %7s %7s\n' what requests req/s p50_ms p99_ms errors non2xx
for run in $(seq "$RUNS"); do
  report="$(run_wrk "$WORK/sessions.lua" /)"
  bare="$(run_wrk "$WORK/bare.lua" "$BARE")"
  print_result "report page" "$report"
  print_result "bare handler" "$bare"
  read -r _ _ _ report_rps _ <<<"$report"
  read -r _ _ _ bare_rps _ <<<"$bare"
  awk -v a="$report_rps" -v b="$bare_rps" 'BEGIN { printf "ratio report/bare: %.1f%% (target at least 25%%, p99 at most 10 ms)\n", 100 * a / b }'
done

if [ "${SKIP_METRICS:-0}" != 1 ]; then
  ON_BASE="$BASE" ON_DB="$DB"
  bench_start_server off min "metrics = false"
  OFF_BASE="$BASE"
  bench_fill_tasks "$TASKS"
  login_sessions off
  BASE="$ON_BASE" DB="$ON_DB"
  curl -fs -o /dev/null "$ON_BASE/metrics" || { echo "the server serves no /metrics" >&2; exit 1; }
  [ "$(curl -s -o /dev/null -w '%{http_code}' "$OFF_BASE/metrics")" = 404 ] || { echo "metrics not off" >&2; exit 1; }
  echo "== report page, metrics on vs off: $SESSIONS sessions, $TASKS tasks, ${DURATION}s each, $RUNS round(s)"
  printf '%-14s %10s %9s %9s %9s %7s %7s\n' what requests req/s p50_ms p99_ms errors non2xx
  on_sum=0 off_sum=0
  for run in $(seq "$RUNS"); do
    on="$(run_wrk "$WORK/sessions.lua" / "$ON_BASE")"
    off="$(run_wrk "$WORK/off.lua" / "$OFF_BASE")"
    print_result "metrics on" "$on"
    print_result "metrics off" "$off"
    on_sum="$(awk -v a="$on_sum" -v l="$on" 'BEGIN { split(l, f, " "); print a + f[4] }')"
    off_sum="$(awk -v a="$off_sum" -v l="$off" 'BEGIN { split(l, f, " "); print a + f[4] }')"
  done
  awk -v a="$on_sum" -v b="$off_sum" 'BEGIN { printf "ratio on/off: %.1f%% (target within 3%%)\n", 100 * a / b }'
  bench_stop_server off
fi

[ "${SKIP_MIXED:-0}" = 1 ] && exit 0
echo "== mixed run: $MIX_SESSIONS logged-in keep-alive sessions, ${MIX_SECONDS}s (get, post, page through the grid)"
status=0
timeout $((MIX_SECONDS + 240)) /usr/bin/python3 "$ROOT/bench/web_client.py" mixed "$BASE" "$DB" "$MIX_SECONDS" "$MIX_SESSIONS" || status=$?
# What the server logged at warning level or above, for the errors counted.
if grep -q . "$WORK/load.log"; then echo "  server log (last lines):"; tail -n 5 "$WORK/load.log" | sed 's/^/    /'; fi
exit "$status"
