#!/usr/bin/env bash
# Time `weekly-report export --out FILE.xls` on report tables of 10,000 and
# 65,535 rows, on SQLite and on MariaDB, against the bare SELECT of the same
# rows by the database's own client, and with [export] fit_columns on (as
# shipped) against off. Prints seconds, peak memory, the export/select ratio
# (aim: within 2x) and the on/off ratio (aim: within 5%).
#
#   bench/export_bench.sh               both databases
#   BACKENDS=sqlite bench/export_bench.sh
#   REPEAT=5 bench/export_bench.sh      best of 5 (default 3)
#
# MariaDB: a private server on 127.0.0.1:33361 (scripts/start-mariadb.sh),
# stopped again at the end.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
REPEAT="${REPEAT:-3}"
BACKENDS="${BACKENDS:-sqlite mariadb}"
SIZES=(10000 65535)
PY=/usr/bin/python3
WORK="$(mktemp -d /tmp/export-bench.XXXXXX)"
export MARIADB_PORT=33361 MARIADB_DATADIR=/tmp/mdb-bench/data
MARIADB_STARTED=0

cleanup() {
  if [ "$MARIADB_STARTED" = 1 ]; then bash "$ROOT/scripts/stop-mariadb.sh" || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

if [ ! -x "$BUILD/weekly-report" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build "$BUILD" --target weekly-report xlstool
fi
APP="$BUILD/weekly-report"

# The best-of-$REPEAT timing, shared with the other bench scripts.
source "$ROOT/bench/run_timed.sh"

SELECT_SQL="SELECT id, sdate, sfabr, xiangmmc, jiesr, chulfs, houxjh, haos, wentigl, sfgd, sfwc FROM zhoubao ORDER BY id DESC"
RESULTS=()

# bench_size NAME ROWS DB_URL SELECT_CMD...: the export and the bare SELECT
# of the table as it is now.
bench_size() {
  local name=$1 rows=$2 url=$3; shift 3
  local out="$WORK/report-$name-$rows.xls"
  local export_figs="" select_figs="" unfitted_figs="" figs round
  # They take turns: the machine's speed drifts over minutes.
  for ((round = 0; round < REPEAT; round++)); do
    figs=$(REPEAT=1 run_timed "$APP" --db-url "$url" --log-level warn export --out "$out")
    export_figs=$(merge_best "$export_figs" "$figs")
    figs=$(REPEAT=1 run_timed "$APP" --db-url "$url" --log-level warn --export-fit-columns false export \
           --out "$WORK/unfitted.xls")
    unfitted_figs=$(merge_best "$unfitted_figs" "$figs")
    figs=$(REPEAT=1 run_timed "$@")
    select_figs=$(merge_best "$select_figs" "$figs")
  done
  local size_kb=$(( $(stat -c %s "$out") / 1024 ))
  RESULTS+=("$(awk -v n="$name" -v r="$rows" -v e="$export_figs" -v s="$select_figs" -v k="$size_kb" \
    -v u="$unfitted_figs" 'BEGIN {
    split(e, ea, " "); split(s, sa, " "); split(u, ua, " ");
    printf "%-8s %6d %9.3f %8.3f %7.1f %9.3f %8.3f %7.1f %7.2fx %7.2fx %7d %9.3f %8.3f %7.3fx %7.3fx", n, r,
           ea[1], ea[2], ea[3], sa[1], sa[2], sa[3], (sa[1] > 0 ? ea[1] / sa[1] : 0), (sa[2] > 0 ? ea[2] / sa[2] : 0),
           k, ua[1], ua[2], (ua[1] > 0 ? ea[1] / ua[1] : 0), (ua[2] > 0 ? ea[2] / ua[2] : 0) }')")
}

sqlite_fill() {  # FIRST COUNT
  { echo "BEGIN;"; $PY "$ROOT/bench/report_rows.py" sql "$1" "$2"; echo "COMMIT;"; } | sqlite3 "$WORK/report.sqlite"
}

bench_sqlite() {
  local url="sqlite:$WORK/report.sqlite"
  # The program creates its tables on start; an export of the empty table does that.
  "$APP" --db-url "$url" --log-level warn export --out "$WORK/empty.xls" >/dev/null
  sqlite_fill 1 10000
  bench_size sqlite 10000 "$url" sqlite3 "$WORK/report.sqlite" "$SELECT_SQL"
  sqlite_fill 10001 55535
  bench_size sqlite 65535 "$url" sqlite3 "$WORK/report.sqlite" "$SELECT_SQL"
}

bench_mariadb() {
  eval "$(bash "$ROOT/scripts/start-mariadb.sh")"
  MARIADB_STARTED=1
  local url="mysql://$MARIADB_USER@127.0.0.1:$MARIADB_PORT/$MARIADB_DATABASE"
  export WEEKLY_REPORT_DB_PASSWORD="$MARIADB_PASSWORD" MYSQL_PWD="$MARIADB_PASSWORD"
  local client=(mariadb --no-defaults --protocol=tcp -h127.0.0.1 -P"$MARIADB_PORT" -u"$MARIADB_USER"
                --default-character-set=utf8mb4 "$MARIADB_DATABASE")
  "${client[@]}" -e "DROP TABLE IF EXISTS zhoubao"
  "$APP" --db-url "$url" --log-level warn export --out "$WORK/empty.xls" >/dev/null
  $PY "$ROOT/bench/report_rows.py" sql 1 10000 | "${client[@]}"
  bench_size mariadb 10000 "$url" "${client[@]}" --batch --quick -e "$SELECT_SQL"
  $PY "$ROOT/bench/report_rows.py" sql 10001 55535 | "${client[@]}"
  bench_size mariadb 65535 "$url" "${client[@]}" --batch --quick -e "$SELECT_SQL"
  "${client[@]}" -e "DROP TABLE IF EXISTS zhoubao"
}

for backend in $BACKENDS; do
  case "$backend" in
    sqlite) bench_sqlite ;;
    mariadb) bench_mariadb ;;
    *) echo "unknown backend: $backend" >&2; exit 2 ;;
  esac
done

echo
echo "weekly-report export vs bare SELECT (best of $REPEAT; _s wall, _cpu user+sys seconds, _MB peak RSS);"
echo "unfit_*: the export with --export-fit-columns false, fit_ratio: fitted/unfitted"
printf "%-8s %6s %9s %8s %7s %9s %8s %7s %8s %8s %7s %9s %8s %8s %8s\n" db rows export_s exp_cpu exp_MB select_s \
  sel_cpu sel_MB ratio cpu_ratio xls_KB unfit_s unfit_cpu fit_ratio fit_cpu
for line in "${RESULTS[@]}"; do echo "$line"; done
