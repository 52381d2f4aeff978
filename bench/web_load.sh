#!/usr/bin/env bash
# Load benchmark of the web layer, loopback only, on SQLite, against the floor
# of this machine in the same run: a bare asynchronous Beast server
# (../shared/recipes/beast_hello.cpp, built with -O2, 2 threads). The server
# and the floor are each pinned to the same processors (SERVER_CPUS), the
# load generators to others (CLIENT_CPUS).
#  1. the floor, then the report page (wrk, keep-alive) with SESSIONS
#     logged-in sessions on a table of TASKS tasks: requests per second, p50,
#     p99, and the report page's rate as a share of the floor's; beside them
#     the server's own bare handler (GET /bench/bare, run on the worker pool
#     like a page), its transport without a page;
#  2. the report page with KEEP_SESSIONS logged-in keep-alive sessions for
#     KEEP_SECONDS (wrk): p99 and errors;
#  2b. the report page of that server (metrics on, the default) beside the
#     same page of a second server with [web] metrics = false, in turns of
#     RUNS rounds: requests per second and the ratio on/off (SKIP_METRICS=1
#     leaves it out);
#  3. a mixed run: MIX_SESSIONS logged-in keep-alive sessions for MIX_SECONDS
#     (read the page, post tasks, page through the grid; python3 asyncio
#     client), printing errors and p99, then checking that every post the
#     server acknowledged is in the table.
#
#   bash bench/web_load.sh [SERVER_BINARY]   (default build/weekly-report)
# Environment: DURATION (wrk seconds per side, default 10), SESSIONS (50),
# TASKS (10000), KEEP_SESSIONS (200), KEEP_SECONDS (60), MIX_SESSIONS (200),
# MIX_SECONDS (60), RUNS (floor/report rounds, 1), SERVER_CPUS (2,3),
# CLIENT_CPUS (4-7), WRK_THREADS (4), FLOOR_SOURCE (the recipe's path),
# SKIP_KEEP=1, SKIP_METRICS=1, SKIP_MIXED=1. Exit code 1 when an acknowledged post is missing.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SERVER="${1:-$ROOT/build/weekly-report}"
DURATION="${DURATION:-10}"
SESSIONS="${SESSIONS:-50}"
TASKS="${TASKS:-10000}"
KEEP_SESSIONS="${KEEP_SESSIONS:-200}"
KEEP_SECONDS="${KEEP_SECONDS:-60}"
MIX_SESSIONS="${MIX_SESSIONS:-200}"
MIX_SECONDS="${MIX_SECONDS:-60}"
RUNS="${RUNS:-1}"
SERVER_CPUS="${SERVER_CPUS:-2,3}"
CLIENT_CPUS="${CLIENT_CPUS:-4-7}"
WRK_THREADS="${WRK_THREADS:-4}"
FLOOR_SOURCE="${FLOOR_SOURCE:-$ROOT/../shared/recipes/beast_hello.cpp}"
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }
command -v taskset >/dev/null || { echo "taskset is missing (apt-get install util-linux)" >&2; exit 1; }
[ -x "$SERVER" ] || { echo "no server binary at $SERVER (cmake --build build --target weekly-report)" >&2; exit 1; }
[ -f "$FLOOR_SOURCE" ] || { echo "no floor server source at $FLOOR_SOURCE (set FLOOR_SOURCE)" >&2; exit 1; }
source "$ROOT/bench/bench_server.sh"
ulimit -n 8192 2>/dev/null || true
CLIENT=(taskset -c "$CLIENT_CPUS")

# The floor: built here, started on the server's processors.
g++ -O2 -std=c++17 "$FLOOR_SOURCE" -o "$WORK/beast_hello" -lpthread
FLOOR_PORT="$(bench_free_port)"
taskset -c "$SERVER_CPUS" "$WORK/beast_hello" "$FLOOR_PORT" 2 >"$WORK/floor.log" 2>&1 &
BENCH_PIDS[floor]=$!
for _ in $(seq 50); do curl -fs -o /dev/null --max-time 1 "http://127.0.0.1:$FLOOR_PORT/" && break; sleep 0.1; done

# wrk cannot hold one session per connection: it takes turns over the
# cookies, so at times more than the default bound of 8 waiting requests of
# one session (each answered 503 past it) meet on one session. Browsers send
# one request of a session at a time; the bound is lifted to keep the
# count of errors about the transport.
BENCH_SERVER_CPUS="$SERVER_CPUS" bench_start_server load min "session_queue = $((KEEP_SESSIONS > SESSIONS ? KEEP_SESSIONS : SESSIONS))"
bench_fill_tasks "$TASKS"
BARE="$(bench_bare_path)"

# Logged-in sessions (register, log in, keep the session cookie).
LOGINS=$((SESSIONS > KEEP_SESSIONS ? SESSIONS : KEEP_SESSIONS))
timeout 300 "${CLIENT[@]}" /usr/bin/python3 "$ROOT/bench/web_client.py" login "$BASE" $(seq -f "bench%g" "$LOGINS") \
  >"$WORK/cookies"
[ "$(wc -l <"$WORK/cookies")" -eq "$LOGINS" ] || { echo "not every session logged in" >&2; exit 1; }
curl -fs -H "Cookie: wr_sid=$(head -1 "$WORK/cookies")" "$BASE/" | grep -q 'id="grid1"' \
  || { echo "sessions did not reach the report page" >&2; exit 1; }

# wrk prints one line "RESULT requests seconds rps p50_us p99_us errors non2xx".
SUMMARY='
function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("RESULT %d %.3f %.1f %.0f %.0f %d %d\n", summary.requests, summary.duration / 1e6,
    summary.requests / (summary.duration / 1e6), latency:percentile(50), latency:percentile(99),
    e.connect + e.read + e.write + e.timeout, e.status))
end'
sessions_script() {  # number of sessions -> a wrk script that takes turns over their cookies
  echo 'local ids = {'
  head -n "$1" "$WORK/cookies" | sed 's/.*/  "&",/'
  echo '}'
  echo 'local n = 0'
  echo 'function setup(thread) thread:set("first", n); n = n + 1 end'
  echo 'function init(args) counter = first end'
  echo 'function request()'
  echo '  counter = counter + 1'
  echo '  return wrk.format("GET", "/", { ["Cookie"] = "wr_sid=" .. ids[(counter % #ids) + 1] })'
  echo 'end'
  echo "$SUMMARY"
}
sessions_script "$SESSIONS" >"$WORK/sessions.lua"
sessions_script "$KEEP_SESSIONS" >"$WORK/keep.lua"
echo "$SUMMARY" >"$WORK/floor.lua"

run_wrk() {  # connections seconds script url -> RESULT line
  local threads=$((WRK_THREADS < $1 ? WRK_THREADS : $1))
  "${CLIENT[@]}" wrk -t"$threads" -c"$1" -d"$2s" --timeout 5s -s "$3" "$4" | grep '^RESULT'
}
row() {  # name RESULT-line floor_rps
  local requests rps p50 p99 errors non2xx
  read -r _ requests _ rps p50 p99 errors non2xx <<<"$2"
  awk -v n="$1" -v r="$requests" -v s="$rps" -v a="$p50" -v b="$p99" -v e="$errors" -v x="$non2xx" -v f="$3" \
    'BEGIN { share = f > 0 ? sprintf("%.1f%%", 100 * s / f) : "-";
             printf "%-30s %10d %9.0f %9.2f %9.2f %7d %7d %9s\n", n, r, s, a / 1000, b / 1000, e, x, share }'
}

echo "== server and floor on processors $SERVER_CPUS, load on $CLIENT_CPUS; $TASKS tasks; server $(basename "$SERVER")"
printf '%-30s %10s %9s %9s %9s %7s %7s %9s\n' what requests req/s p50_ms p99_ms errors non2xx of_floor
for run in $(seq "$RUNS"); do
  floor="$(run_wrk "$SESSIONS" "$DURATION" "$WORK/floor.lua" "http://127.0.0.1:$FLOOR_PORT/")"
  report="$(run_wrk "$SESSIONS" "$DURATION" "$WORK/sessions.lua" "$BASE/")"
  bare="$(run_wrk "$SESSIONS" "$DURATION" "$WORK/floor.lua" "$BASE$BARE")"
  read -r _ _ _ floor_rps _ <<<"$floor"
  row "floor (bare Beast, 2 threads)" "$floor" "$floor_rps"
  row "report page, $SESSIONS sessions" "$report" "$floor_rps"
  row "bare handler of the server" "$bare" "$floor_rps"
done
echo "(targets: the report page at least 40% of the floor, p99 at most 5 ms)"

if [ "${SKIP_KEEP:-0}" != 1 ]; then
  keep="$(run_wrk "$KEEP_SESSIONS" "$KEEP_SECONDS" "$WORK/keep.lua" "$BASE/")"
  row "report page, $KEEP_SESSIONS sessions, ${KEEP_SECONDS}s" "$keep" 0
  echo "(targets: p99 at most 20 ms, 0 errors)"
fi
bench_stop_server floor 2>/dev/null || true

if [ "${SKIP_METRICS:-0}" != 1 ]; then
  ON_BASE="$BASE" ON_DB="$DB"
  BENCH_SERVER_CPUS="$SERVER_CPUS" bench_start_server off min "metrics = false"
  OFF_BASE="$BASE"
  bench_fill_tasks "$TASKS"
  timeout 300 "${CLIENT[@]}" /usr/bin/python3 "$ROOT/bench/web_client.py" login "$OFF_BASE" $(seq -f "bench%g" "$SESSIONS") \
    >"$WORK/off.cookies"
  [ "$(wc -l <"$WORK/off.cookies")" -eq "$SESSIONS" ] || { echo "not every session logged in" >&2; exit 1; }
  { echo 'local ids = {'; sed 's/.*/  "&",/' "$WORK/off.cookies"; echo '}'
    sessions_script 0 | sed -n '/^local n = 0/,$p'; } >"$WORK/off.lua"
  BASE="$ON_BASE" DB="$ON_DB"
  curl -fs -o /dev/null "$ON_BASE/metrics" || { echo "the server serves no /metrics" >&2; exit 1; }
  [ "$(curl -s -o /dev/null -w '%{http_code}' "$OFF_BASE/metrics")" = 404 ] || { echo "metrics not off" >&2; exit 1; }
  echo "== report page, metrics on vs off: $SESSIONS sessions, $TASKS tasks, ${DURATION}s each, $RUNS round(s)"
  on_sum=0 off_sum=0
  for run in $(seq "$RUNS"); do
    on="$(run_wrk "$SESSIONS" "$DURATION" "$WORK/sessions.lua" "$ON_BASE/")"
    off="$(run_wrk "$SESSIONS" "$DURATION" "$WORK/off.lua" "$OFF_BASE/")"
    row "metrics on" "$on" 0
    row "metrics off" "$off" 0
    on_sum="$(awk -v a="$on_sum" -v l="$on" 'BEGIN { split(l, f, " "); print a + f[4] }')"
    off_sum="$(awk -v a="$off_sum" -v l="$off" 'BEGIN { split(l, f, " "); print a + f[4] }')"
  done
  awk -v a="$on_sum" -v b="$off_sum" 'BEGIN { printf "ratio on/off: %.1f%% (target within 3%%)\n", 100 * a / b }'
  bench_stop_server off
fi

[ "${SKIP_MIXED:-0}" = 1 ] && exit 0
echo "== mixed run: $MIX_SESSIONS logged-in keep-alive sessions, ${MIX_SECONDS}s (get, post, page through the grid)"
status=0
timeout $((MIX_SECONDS + 240)) "${CLIENT[@]}" /usr/bin/python3 "$ROOT/bench/web_client.py" mixed "$BASE" "$DB" \
  "$MIX_SECONDS" "$MIX_SESSIONS" || status=$?
# What the server logged at warning level or above, for the errors counted.
if grep -q . "$WORK/load.log"; then echo "  server log (last lines):"; tail -n 5 "$WORK/load.log" | sed 's/^/    /'; fi
exit "$status"
