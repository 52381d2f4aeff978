#!/usr/bin/env bash
# A hostile logged-in user, loopback only, on SQLite, against a server with
# its default bounds (password cost "min", the cheapest for the attacker):
# floods of posts, logins and registrations, failed logins on another user's
# name from 10 addresses, the 16 look-alike spellings of one name, alerts
# piled up by a session that never loads its page, and request framing a
# lenient proxy could misread. A normal user reads the page and posts a task
# every second throughout. Prints a table of what each attack achieved and
# the longest the normal user waited meanwhile (PASS/FAIL per row, exit
# code 1 on a FAIL). Bounded: about 5 x SECONDS plus a few seconds.
#
#   bash bench/hostile_user.sh [SERVER_BINARY]   (default build/weekly-report)
# Environment: SECONDS_PER_ATTACK (10). With HOSTILE_MYSQL_URL (and
# HOSTILE_MYSQL_PASSWORD) the look-alike names run once more on that MariaDB.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SERVER="${1:-$ROOT/build/weekly-report}"
PER_ATTACK="${SECONDS_PER_ATTACK:-10}"
[ -x "$SERVER" ] || { echo "no server binary at $SERVER (cmake --build build --target weekly-report)" >&2; exit 1; }
BENCH_DEFAULT_LIMITS=1
source "$ROOT/bench/bench_server.sh"

bench_start_server hostile_user min
echo "== a hostile logged-in user, ${PER_ATTACK}s per attack, one normal user; server $(basename "$SERVER")"
status=0
(cd "$ROOT/bench" && timeout $((PER_ATTACK * 8 + 60)) /usr/bin/python3 hostile_user.py "$BASE" "$DB" "$PER_ATTACK") || status=$?
kill -0 "$SERVER_PID" 2>/dev/null || { echo "the server died; its log:" >&2; tail -20 "$WORK/hostile_user.log" >&2; status=1; }
if [ -n "${HOSTILE_MYSQL_URL:-}" ]; then
  # The environment's database settings win over the settings file's.
  WEEKLY_REPORT_DB_URL="$HOSTILE_MYSQL_URL" WEEKLY_REPORT_DB_PASSWORD="${HOSTILE_MYSQL_PASSWORD:-}" \
    bench_start_server hostile_user_mariadb min
  echo "== the look-alike names again, on MariaDB"
  (cd "$ROOT/bench" && timeout 60 /usr/bin/python3 hostile_user.py lookalikes "$BASE") || status=$?
fi
exit "$status"
