#!/usr/bin/env bash
# Load benchmark of the web layer: report-page requests per second and p99
# latency with 50 logged-in sessions on a table of 10,000 tasks, beside the
# same server's static style sheet (a bare cpp-httplib handler: no session,
# no database) as the baseline of this machine.
#
#   bash bench/web_load.sh [SERVER_BINARY]   (default build/weekly-report)
# Environment: DURATION (wrk seconds, default 10), SESSIONS (50), TASKS (10000).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SERVER="${1:-$ROOT/build/weekly-report}"
DURATION="${DURATION:-10}"
SESSIONS="${SESSIONS:-50}"
TASKS="${TASKS:-10000}"
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }

WORK="$(mktemp -d /tmp/wr-bench.XXXXXX)"
PORT="$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
BASE="http://127.0.0.1:$PORT"
export WEEKLY_REPORT_DB_URL="sqlite:$WORK/bench.sqlite" WEEKLY_REPORT_PASSWORD_COST=min WEEKLY_REPORT_LOG_LEVEL=warn
"$SERVER" --port "$PORT" --bind 127.0.0.1 >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null; wait $SERVER_PID 2>/dev/null; rm -rf "$WORK"' EXIT
for _ in $(seq 100); do curl -fs "$BASE/static/wr.css" >/dev/null && break; sleep 0.1; done

# The tasks, written straight into the table the server created.
/usr/bin/python3 - "$WORK/bench.sqlite" "$TASKS" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executemany("insert into zhoubao (sdate, sfabr, xiangmmc) values (?, ?, ?)",
               (("2026-01-01 08:00:00", "bench", "project %d" % i) for i in range(int(sys.argv[2]))))
db.commit()
PY

# Logged-in sessions: register, log in, keep the session cookie.
session_login() {
  local jar="$WORK/jar$1" user="bench$1" token page
  page="$(curl -fs -c "$jar" -b "$jar" "$BASE/")"
  token="$(sed -n 's/.*name="_t" value="\([0-9a-f]*\)".*/\1/p' <<<"$page")"
  page_id="$(sed -n 's/.*name="_p" value="\([0-9]*\)".*/\1/p' <<<"$page")"
  curl -fs -o /dev/null -c "$jar" -b "$jar" --data "_t=$token&_p=$page_id&_ev=btnreg:click&edt1=$user&edt2=pw" "$BASE/event"
  page="$(curl -fs -c "$jar" -b "$jar" "$BASE/")"
  page_id="$(sed -n 's/.*name="_p" value="\([0-9]*\)".*/\1/p' <<<"$page")"
  curl -fs -o /dev/null -c "$jar" -b "$jar" --data "_t=$token&_p=$page_id&_ev=btn1:click&edt1=$user&edt2=pw" "$BASE/event"
  awk '$6 == "wr_sid" { print $7 }' "$jar"
}
: >"$WORK/cookies"
for i in $(seq "$SESSIONS"); do session_login "$i" >>"$WORK/cookies"; done
curl -fs -H "Cookie: wr_sid=$(head -1 "$WORK/cookies")" "$BASE/" | grep -q 'id="grid1"' \
  || { echo "sessions did not reach the report page" >&2; exit 1; }

# Requests go round the logged-in sessions.
{
  echo 'local ids = {'
  sed 's/.*/  "&",/' "$WORK/cookies"
  echo '}'
  echo 'local n = 0'
  echo 'function setup(thread) thread:set("first", n); n = n + 1 end'
  echo 'function init(args) counter = first end'
  echo 'function request()'
  echo '  counter = counter + 1'
  echo '  return wrk.format("GET", "/", { ["Cookie"] = "wr_sid=" .. ids[(counter % #ids) + 1] })'
  echo 'end'
} >"$WORK/sessions.lua"

echo "== report page: $SESSIONS sessions, $TASKS tasks, ${DURATION}s"
wrk -t2 -c"$SESSIONS" -d"${DURATION}s" --latency -s "$WORK/sessions.lua" "$BASE/" | grep -E "Requests/sec|99%|50%|Non-2xx|Socket errors"
echo "== baseline: bare handler (static style sheet), same server, ${DURATION}s"
wrk -t2 -c"$SESSIONS" -d"${DURATION}s" --latency "$BASE/static/wr.css" | grep -E "Requests/sec|99%|50%|Non-2xx|Socket errors"
