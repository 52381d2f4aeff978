#!/usr/bin/env bash
# A normal user among hostile clients, loopback only, on SQLite: IDLE TCP
# connections that send nothing and SLOW clients that send a request one byte
# a second, while a normal user loads the login page, registers, logs in and
# posts a task. Prints each of the user's requests with its time; every one
# must be answered within LIMIT seconds (PASS/FAIL per row, exit code 1 on a
# FAIL). Bounded: the hostile clients stop when the user is done, at the
# latest after 90 s.
#
#   bash bench/hostile.sh [SERVER_BINARY]   (default build/weekly-report)
# Environment: IDLE (500), SLOW (70), LIMIT (1.0 seconds).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SERVER="${1:-$ROOT/build/weekly-report}"
IDLE="${IDLE:-500}"
SLOW="${SLOW:-70}"
LIMIT="${LIMIT:-1.0}"
[ -x "$SERVER" ] || { echo "no server binary at $SERVER (cmake --build build --target weekly-report)" >&2; exit 1; }
source "$ROOT/bench/bench_server.sh"
ulimit -n 8192 2>/dev/null || true

bench_start_server hostile min
echo "== $IDLE idle connections, $SLOW clients sending one byte a second, one normal user; server $(basename "$SERVER")"
status=0
timeout 150 /usr/bin/python3 "$ROOT/bench/hostile_client.py" "$BASE" "$IDLE" "$SLOW" "$LIMIT" || status=$?
kill -0 "$SERVER_PID" 2>/dev/null || { echo "the server died; its log:" >&2; tail -20 "$WORK/hostile.log" >&2; status=1; }
exit "$status"
