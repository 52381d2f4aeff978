#!/bin/bash
# The report on a table of a million tasks (TASKS, 1000000), SQLite and,
# when given one, MariaDB: the first page, a refresh, a post, a completion
# and the grid's find, through the store the pages use (million_tasks_bench).
#
#   bash bench/million_tasks.sh [BUILD_DIR]
#
# SQLite: a file of its own, whose task table is filled without the find
# index, so that the opening builds it as for a table of an earlier version.
# MariaDB: with MILLION_MYSQL_URL (mysql://user@host:port/db) and
# MILLION_MYSQL_PASSWORD; the tables of that database are emptied and filled,
# so never name one in use. The find texts are dropped before the filling,
# so that the opening builds them as for a table of an earlier version.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
TASKS=${TASKS:-1000000}
BENCH="$BUILD/million_tasks_bench"
[ -x "$BENCH" ] || { echo "build $BENCH first" >&2; exit 1; }
WORK=$(mktemp -d /tmp/million-tasks.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

echo "== SQLite, $TASKS tasks"
FILE="$WORK/tasks.sqlite"
"$BENCH" --create "sqlite:$FILE"
sqlite3 "$FILE" "DROP TRIGGER zhoubao_find_insert; DROP TRIGGER zhoubao_find_delete;
                 DROP TRIGGER zhoubao_find_update; DROP TABLE zhoubao_find;"
{ echo "BEGIN;"; python3 "$ROOT/bench/report_rows.py" sql 1 "$TASKS"; echo "COMMIT;"; } | sqlite3 "$FILE"
"$BENCH" "sqlite:$FILE"

if [ -n "${MILLION_MYSQL_URL:-}" ]; then
  echo
  echo "== MariaDB, $TASKS tasks"
  re='^mysql://([^@]+)@([^:/]+):([0-9]+)/(.+)$'
  [[ $MILLION_MYSQL_URL =~ $re ]] || { echo "MILLION_MYSQL_URL: mysql://user@host:port/db" >&2; exit 1; }
  client=(mariadb -u "${BASH_REMATCH[1]}" -h "${BASH_REMATCH[2]}" -P "${BASH_REMATCH[3]}" "${BASH_REMATCH[4]}")
  export MYSQL_PWD="${MILLION_MYSQL_PASSWORD:-}"
  MILLION_MYSQL_PASSWORD="${MILLION_MYSQL_PASSWORD:-}" "$BENCH" --create "$MILLION_MYSQL_URL"
  "${client[@]}" -e "DROP TRIGGER IF EXISTS zhoubao_find_text_insert; DROP TRIGGER IF EXISTS zhoubao_find_text_update;
                     DROP TRIGGER IF EXISTS zhoubao_find_text_delete; DROP TABLE IF EXISTS zhoubao_find_text;
                     DROP TABLE IF EXISTS zhoubao_find_long; TRUNCATE TABLE zhoubao"
  python3 "$ROOT/bench/report_rows.py" sql 1 "$TASKS" | "${client[@]}"
  "${client[@]}" -e "ANALYZE TABLE zhoubao" >/dev/null
  MILLION_MYSQL_PASSWORD="${MILLION_MYSQL_PASSWORD:-}" "$BENCH" "$MILLION_MYSQL_URL"
fi
