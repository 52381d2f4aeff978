#!/usr/bin/env bash
# Time `weekly-report export --out FILE.xls` on report tables of 65,535 and
# 1,000,000 rows, on SQLite and on MariaDB, against the bare SELECT of the 7
# exported columns of the same rows by the database's own client, in the
# same run, and with [export] fit_columns on (as shipped) against off. Prints
# seconds, peak memory, the export/select ratio and whether each row meets
# its target (within 1.5x of the SELECT at 65,535 rows, 2x at 1,000,000, and
# a peak resident memory of the exporting process under 48 MiB), and the
# fitted/unfitted ratio (aim: within 5%).
#
#   bench/export_bench.sh               both databases, both sizes
#   BACKENDS=sqlite bench/export_bench.sh
#   SIZES="65535" bench/export_bench.sh the small table only
#   REPEAT=5 bench/export_bench.sh      best of 5 (default 3)
#
# MariaDB: a private server on 127.0.0.1:$BENCH_MARIADB_PORT (33361 unless
# set; scripts/start-mariadb.sh), stopped again at the end.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
REPEAT="${REPEAT:-3}"
BACKENDS="${BACKENDS:-sqlite mariadb}"
read -r -a SIZES <<< "${SIZES:-65535 1000000}"
PY=/usr/bin/python3
WORK="$(mktemp -d /tmp/export-bench.XXXXXX)"
export MARIADB_PORT="${BENCH_MARIADB_PORT:-33361}" MARIADB_DATADIR="${BENCH_MARIADB_DATADIR:-/tmp/mdb-bench/data}"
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

# The columns the export writes (the report grid's fields).
SELECT_SQL="SELECT id, sdate, jiesr, xiangmmc, chulfs, haos, houxjh FROM zhoubao ORDER BY id DESC"
RESULTS=()

# bench_size NAME ROWS DB_URL SELECT_CMD...: the export and the bare SELECT
# of the table as it is now.
bench_size() {
  local name=$1 rows=$2 url=$3; shift 3
  local out="$WORK/report-$name-$rows.xls"
  local export_figs="" select_figs="" unfitted_figs="" figs round
  # They take turns: the machine's speed drifts over minutes.
  for ((round = 0; round < REPEAT; round++)); do
    figs=$(REPEAT=1 run_timed "$APP" --db-url "$url" --log-level warn export --out "$out") || figs="failed"
    if [ "$figs" = failed ]; then export_figs=failed; break; fi
    export_figs=$(merge_best "$export_figs" "$figs")
    figs=$(REPEAT=1 run_timed "$APP" --db-url "$url" --log-level warn --export-fit-columns false export \
           --out "$WORK/unfitted.xls")
    unfitted_figs=$(merge_best "$unfitted_figs" "$figs")
    figs=$(REPEAT=1 run_timed "$@")
    select_figs=$(merge_best "$select_figs" "$figs")
  done
  if [ "$export_figs" = failed ]; then
    RESULTS+=("$(printf "%-8s %7d   export failed (see above)" "$name" "$rows")")
    return
  fi
  local size_kb=$(( $(stat -c %s "$out") / 1024 ))
  local target=1.5
  [ "$rows" -gt 65535 ] && target=2
  RESULTS+=("$(awk -v n="$name" -v r="$rows" -v e="$export_figs" -v s="$select_figs" -v k="$size_kb" -v t="$target" \
    -v u="$unfitted_figs" 'BEGIN {
    split(e, ea, " "); split(s, sa, " "); split(u, ua, " ");
    ratio = (sa[1] > 0 ? ea[1] / sa[1] : 0);
    verdict = (ratio <= t && ea[3] < 48 ? "met" : "NOT met");
    printf "%-8s %7d %9.3f %8.3f %7.1f %9.3f %8.3f %7.1f %7.2fx %7.2fx %8d %9.3f %7.3fx  <=%sx,<48MiB %s", n, r,
           ea[1], ea[2], ea[3], sa[1], sa[2], sa[3], ratio, (sa[2] > 0 ? ea[2] / sa[2] : 0), k, ua[1],
           (ua[1] > 0 ? ea[1] / ua[1] : 0), t, verdict }')")
}

sqlite_fill() {  # FIRST COUNT
  { echo "BEGIN;"; $PY "$ROOT/bench/report_rows.py" sql "$1" "$2"; echo "COMMIT;"; } | sqlite3 "$WORK/report.sqlite"
}

bench_sqlite() {
  local url="sqlite:$WORK/report.sqlite"
  # The program creates its tables on start; an export of the empty table does that.
  "$APP" --db-url "$url" --log-level warn export --out "$WORK/empty.xls" >/dev/null
  local filled=0 rows
  for rows in "${SIZES[@]}"; do
    sqlite_fill $((filled + 1)) $((rows - filled))
    filled=$rows
    bench_size sqlite "$rows" "$url" sqlite3 "$WORK/report.sqlite" "$SELECT_SQL"
  done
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
  local filled=0 rows
  for rows in "${SIZES[@]}"; do
    { echo "BEGIN;"; $PY "$ROOT/bench/report_rows.py" sql $((filled + 1)) $((rows - filled)); echo "COMMIT;"; } |
      "${client[@]}"
    filled=$rows
    bench_size mariadb "$rows" "$url" "${client[@]}" --batch --quick -e "$SELECT_SQL"
  done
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
echo "unfit_s: the export with --export-fit-columns false, fit_ratio: fitted/unfitted wall time"
printf "%-8s %7s %9s %8s %7s %9s %8s %7s %8s %8s %8s %9s %8s  %s\n" db rows export_s exp_cpu exp_MB select_s sel_cpu \
  sel_MB ratio cpu_ratio xls_KB unfit_s fit_ratio target
for line in "${RESULTS[@]}"; do echo "$line"; done
