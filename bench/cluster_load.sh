#!/usr/bin/env bash
# Load benchmark of the production layout (tests/cluster/lib.sh): a
# three-node Galera cluster, app processes on it, nginx with TLS in front,
# wrk as the load, every part on processors of its own where the machine has
# room (15 or more: wrk 1-2, nginx 3-4, app 1 5-6, app 2 7-8, the nodes
# 9-10, 11-12, 13-14). Loopback only, bounded in time, everything it starts
# is stopped. Prints:
#  (a) the report page of SESSIONS logged-in sessions (wrk, keep-alive):
#      1 process behind nginx, then 2 processes behind the same nginx, and
#      the ratio (target at least 1.8x); the two processes' sessions are
#      half on each (chosen from half as many again, whose split it prints);
#      then the same with nginx on 4 processors (wrk 1-2, nginx 3-6, app 1
#      7-8, app 2 9-10, the three nodes sharing 11-14);
#  (b) a mixed load of the 2 processes (each session on its own connection:
#      report page, post, report page) at SMALL_TASKS and at LARGE_TASKS
#      tasks: requests per second (target within 10% of each other), then
#      every acknowledged post must be on every node;
#  (c) the failures under load (tests/cluster/load.cjs, as the cluster
#      test): a killed process, a stopped node, a rolling restart.
# Each figure comes with the machine's load average at its time.
#
#   bash bench/cluster_load.sh [SERVER_BINARY]   (default build/weekly-report)
# Environment: DURATION (seconds per wrk run, default 20), SESSIONS (200),
# MIX_SESSIONS (200), SMALL_TASKS (30000), LARGE_TASKS (300000), PIN=0 (run
# anywhere), PIN_NICE (the pinned parts' nice value, e.g. -10 as root on a
# machine others use), SKIP_FAILURES=1 (leave out (c)), and the ports of
# lib.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
WEEKLY_REPORT="${1:-${WEEKLY_REPORT:-$ROOT/build/weekly-report}}"
DURATION="${DURATION:-20}"
SESSIONS="${SESSIONS:-200}"
MIX_SESSIONS="${MIX_SESSIONS:-200}"
SMALL_TASKS="${SMALL_TASKS:-30000}"
LARGE_TASKS="${LARGE_TASKS:-300000}"
[ -x "$WEEKLY_REPORT" ] || { echo "no server binary at $WEEKLY_REPORT" >&2; exit 1; }
for tool in wrk taskset mariadbd nginx node python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
export NODE_PATH="${NODE_PATH:-$ROOT/tests/node/node_modules}"
# shellcheck source=tests/cluster/lib.sh
source "$ROOT/tests/cluster/lib.sh"
# shellcheck source=tests/cluster/failures.sh
source "$ROOT/tests/cluster/failures.sh"
trap cluster_cleanup EXIT
start_watchdog $((DURATION * 8 + 1500))
ulimit -n 65536 2>/dev/null || ulimit -n 8192 2>/dev/null || true

WRK=(wrk)
PINNED=0
# use_layout NARROW|WIDE: the processors of each part (see the head), the
# running apps and nodes moved onto theirs.
use_layout() {
  if [ "$1" = WIDE ]; then
    CPUS=([nginx]=3-6 [app1]=7,8 [app2]=9,10 [node1]=11-14 [node2]=11-14 [node3]=11-14)
  else
    CPUS=([nginx]=3,4 [app1]=5,6 [app2]=7,8 [node1]=9,10 [node2]=11,12 [node3]=13,14)
  fi
  local i
  for i in 1 2; do [ -z "${APP_PID[$i]:-}" ] || taskset -a -cp "${CPUS[app$i]}" "${APP_PID[$i]}" >/dev/null; done
  for i in 1 2 3; do [ -z "${NODE_PID[$i]:-}" ] || taskset -a -cp "${CPUS[node$i]}" "${NODE_PID[$i]}" >/dev/null; done
}
if [ "${PIN:-1}" = 1 ] && [ "$(nproc)" -ge 15 ]; then
  PINNED=1
  use_layout NARROW
  WRK=(${PIN_NICE:+nice -n "$PIN_NICE"} taskset -c 1,2 wrk)
fi
WRK_THREADS=2

# The accounts of the load register from one address (nginx's client); a
# session of wrk may have a few requests under way at once.
export WEEKLY_REPORT_ACCOUNTS_REGISTER_BURST_PER_ADDRESS=1000000 WEEKLY_REPORT_ACCOUNTS_REGISTERS_PER_HOUR_PER_ADDRESS=1000000
export WEEKLY_REPORT_ACCOUNTS_REGISTER_BURST=1000000 WEEKLY_REPORT_ACCOUNTS_REGISTERS_PER_HOUR=1000000
export WEEKLY_REPORT_WEB_SESSION_QUEUE=64
export WR_CA_FILE="$RUN/nginx/tls/cert.pem"
APP_POOL_SIZE="${APP_POOL_SIZE:-16}"

load_now() { cut -d' ' -f1-3 /proc/loadavg; }

# fill_tasks COUNT: tasks added through node1 until the table holds COUNT.
fill_tasks() {
  local have first
  have=$(node_sql 1 "SELECT COUNT(*) FROM $DB_NAME.zhoubao")
  first=$(node_sql 1 "SELECT COALESCE(MAX(id), 0) + 1 FROM $DB_NAME.zhoubao")
  ((have < $1)) || return 0
  python3 "$ROOT/bench/report_rows.py" sql "$first" $(($1 - have)) \
    | mariadb --defaults-file="$G/node1.cnf" -uroot "$DB_NAME" || fail "the tasks could not be added"
  settle
}

# After a fill: the table's statistics made afresh (the plans of a grown
# table), and each node's written pages flushed and old row versions purged
# (at most a minute), so that the run after it measures the table, not the
# clean-up of the fill.
settle() {
  node_sql 1 "ANALYZE TABLE $DB_NAME.zhoubao" >/dev/null
  quiet() {
    local n dirty history
    for n in 1 2 3; do
      dirty=$(node_sql "$n" "SHOW GLOBAL STATUS LIKE 'Innodb_buffer_pool_pages_dirty'" | cut -f2)
      history=$(node_sql "$n" "SHOW ENGINE INNODB STATUS" | sed -n 's/.*History list length \([0-9]*\).*/\1/p')
      ((dirty < 1000 && ${history:-0} < 1000)) || return 1
    done
  }
  wait_for 60 quiet || log "the nodes were still writing out the fill after 60 s"
}

# log_in NAME COUNT: COUNT sessions registered and logged in through nginx;
# their Cookie headers in $RUN/NAME.cookies. A few at a time: the login
# throttle counts an attempt under way as a failure of its address.
log_in() {
  timeout 600 python3 "$ROOT/bench/web_client.py" cookies "$BASE" 4 $(seq -f "$1%g" "$2") >"$RUN/$1.cookies" \
    || fail "the sessions $1 could not log in"
  [ "$(grep -c 'wr_sid=' "$RUN/$1.cookies")" = "$2" ] || fail "not every session $1 logged in"
}

# even_sessions FROM TO COUNT: COUNT/2 sessions of each app process out of
# the sessions FROM (by the process nginx's routes log gives their routing
# cookie), in $RUN/TO.cookies; prints how all of FROM were split. Even, so
# that the ratio measures the processes, not the draw: 200 random sessions
# split about 100 +- 7, and a 116/84 split alone caps the ratio at 1.72x.
even_sessions() {
  sleep 2   # the routes log is written out once a second
  awk -v want=$(($3 / 2)) -v one="$(app_port 1)" -v all="$RUN/$1.split" '
    FNR == NR { if (match($0, /route=[0-9a-f]+ up=[0-9.]+:[0-9]+/)) {
                  split(substr($0, RSTART, RLENGTH), f, /[= ]/); process[f[2]] = (f[4] ~ (":" one "$")) ? 1 : 2 }
                next }
    match($0, /wr_route=[0-9a-f]+/) {
      p = process[substr($0, RSTART + 9, RLENGTH - 9)]; seen[p]++
      if (p != "" && taken[p] < want) { taken[p]++; print } }
    END { printf "%d on process 1, %d on process 2", seen[1], seen[2] >all }' \
    "$RUN/nginx/logs/routes.log" "$RUN/$1.cookies" >"$RUN/$2.cookies"
  [ "$(grep -c . "$RUN/$2.cookies")" = "$3" ] || fail "not $3 sessions half on each process ($(cat "$RUN/$1.split"))"
  cat "$RUN/$1.split"
}

# Where the time of each part went, from the kernel's scheduler counts of
# all its threads (/proc/PID/task/*/schedstat: ns on a processor, ns
# runnable but waiting for one): "run wait" per part, in the order of PARTS.
# A part that waits about as long as it runs shares its processors with
# other work (on a shared machine, other builds), and its figures are the
# machine's, not its own.
PARTS="wrk nginx app1 app2 nodes"
sched_of() {  # PID...: "run_ns wait_ns" summed over their threads
  local pid
  for pid in "$@"; do cat /proc/"$pid"/task/*/schedstat 2>/dev/null; done | awk '{ r += $1; w += $2 } END { printf "%d %d", r, w }'
}
snapshot() {  # WRK_PID: one line of "run wait" pairs
  echo "$(sched_of "$1") $(sched_of "$NGINX_PID" $(pgrep -P "$NGINX_PID")) $(sched_of "${APP_PID[1]:-}")" \
    "$(sched_of "${APP_PID[2]:-}") $(sched_of "${NODE_PID[1]}" "${NODE_PID[2]}" "${NODE_PID[3]}")"
}
# timed_wrk NAME WRK-ARGUMENTS...: wrk in the background, its output in
# $RUN/NAME.wrk; in $RUN/NAME.cores the processors each part kept busy and
# the processors' worth of time it waited for one, over the middle of the run.
timed_wrk() {
  local name=$1 pid before after
  shift
  "${WRK[@]}" "$@" >"$RUN/$name.wrk" &
  pid=$!
  sleep 1
  before=$(snapshot "$pid")
  sleep $((DURATION - 2))
  after=$(snapshot "$pid")
  wait "$pid" || fail "wrk failed ($name)"
  awk -v a="$before" -v b="$after" -v s=$((DURATION - 3)) -v parts="$PARTS" 'BEGIN {
    split(a, x, " "); split(b, y, " "); n = split(parts, name, " ");
    for (i = 1; i <= n; i++) printf "%s%s %.2f/%.2f", (i > 1 ? ", " : ""), name[i],
      (y[2 * i - 1] - x[2 * i - 1]) / 1e9 / s, (y[2 * i] - x[2 * i]) / 1e9 / s; print "" }' >"$RUN/$name.cores"
  grep '^RESULT' "$RUN/$name.wrk"
}

# page_run NAME SESSIONS: the report page of the sessions SESSIONS; its
# RESULT line (the run's files under NAME).
page_run() {
  timed_wrk "$1" -t"$WRK_THREADS" -c"$SESSIONS" -d"${DURATION}s" --timeout 10s -s "$ROOT/bench/wrk/report_page.lua" \
    "$BASE/" -- "$RUN/$2.cookies" "$WRK_THREADS"
}

# mixed_run NAME TAG: the mixed load of the sessions NAME; its RESULT line.
mixed_run() {
  mkdir -p "$RUN/acked-$2"
  timed_wrk "$2" -t"$MIX_SESSIONS" -c"$MIX_SESSIONS" -d"${DURATION}s" --timeout 10s -s "$ROOT/bench/wrk/mixed.lua" \
    "$BASE/" -- "$RUN/$1.cookies" "$RUN/acked-$2" "$2"
}

declare -A FIGURE LOAD_AT
start_cluster
start_app 1   # makes the tables
start_app 2
fill_tasks "$SMALL_TASKS"
log "cluster, $SMALL_TASKS tasks, two app processes up; pinned: ${CPUS[*]:-no}"

# (a) one process behind nginx, then two; then both again with nginx on 4
# processors, with the same sessions (they live in the apps, and the
# routing cookie picks the same process).
sed '/127.0.0.1:8082/d' "$SITE_SOURCE" >"$RUN/one-process.conf"
ALL_SITE="$SITE_SOURCE"
SITE_SOURCE="$RUN/one-process.conf"
start_nginx
log_in one "$SESSIONS"
log "report page: $SESSIONS sessions, 1 process behind nginx, ${DURATION}s"
FIGURE[one]=$(page_run one one); LOAD_AT[one]=$(load_now)
stop_nginx
SITE_SOURCE="$ALL_SITE"
start_nginx
log_in drawn $((SESSIONS * 3 / 2))
SPLIT=$(even_sessions drawn two "$SESSIONS")
log "report page: $SESSIONS sessions, 2 processes behind nginx, ${DURATION}s"
FIGURE[two]=$(page_run two two); LOAD_AT[two]=$(load_now)
if [ "$PINNED" = 1 ]; then
  stop_nginx
  use_layout WIDE
  for run in one two; do
    if [ "$run" = one ]; then SITE_SOURCE="$RUN/one-process.conf"; else SITE_SOURCE="$ALL_SITE"; fi
    start_nginx
    log "report page: $SESSIONS sessions, $run behind nginx on 4 processors, ${DURATION}s"
    FIGURE[${run}4]=$(page_run "${run}4" "$run"); LOAD_AT[${run}4]=$(load_now)
    stop_nginx
  done
  SITE_SOURCE="$ALL_SITE"
  use_layout NARROW
  start_nginx
fi

# (b) the mixed load at two sizes of the table.
head -n "$MIX_SESSIONS" "$RUN/two.cookies" >"$RUN/mix.cookies"
((MIX_SESSIONS <= SESSIONS)) || fail "MIX_SESSIONS must not exceed SESSIONS"
log "mixed load: $MIX_SESSIONS sessions at $SMALL_TASKS tasks, ${DURATION}s"
FIGURE[small]=$(mixed_run mix small); LOAD_AT[small]=$(load_now)
fill_tasks "$LARGE_TASKS"
log "mixed load: $MIX_SESSIONS sessions at $LARGE_TASKS tasks, ${DURATION}s"
FIGURE[large]=$(mixed_run mix large); LOAD_AT[large]=$(load_now)
cat "$RUN"/acked-small/*.txt "$RUN"/acked-large/*.txt >"$RUN/acked.txt"
ACKED=$(grep -c . "$RUN/acked.txt" || true)
((ACKED > 0)) || fail "no post was acknowledged"
for n in 1 2 3; do
  got=$(count_acked "$n" "$RUN/acked.txt")
  [ "$got" = "$ACKED" ] || fail "node$n has $got rows for the $ACKED acknowledged posts"
done
TASKS_AFTER=$(node_sql 1 "SELECT COUNT(*) FROM $DB_NAME.zhoubao")

quotient() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
# row LABEL RESULT-line LOAD: requests, req/s, p50 and p99 in ms, then the
# line's counts as they come, then the load average.
row() {
  awk -v label="$1" -v line="$2" -v average="$3" 'BEGIN {
    n = split(line, f, " ");
    printf "  %-40s %9d %8.0f %8.2f %8.2f", label, f[2], f[4], f[5] / 1000, f[6] / 1000;
    for (i = 7; i <= n; i++) printf " %7d", f[i];
    printf "   %s\n", average }'
}
rps_of() { read -r _ _ _ rps _ <<<"$1"; echo "$rps"; }
verdict() { if awk "BEGIN { exit !($1) }"; then echo met; else echo "NOT met"; fi; }
# figures COLUMNS NAME LABEL NAME LABEL: two runs side by side (COLUMNS names
# the counts after non2xx), then the processors each part kept busy and
# waited for (see timed_wrk).
figures() {
  echo "                                            requests    req/s   p50 ms   p99 ms sockerr  non2xx$1   load 1/5/15"
  row "$3" "${FIGURE[$2]}" "${LOAD_AT[$2]}"
  row "$5" "${FIGURE[$4]}" "${LOAD_AT[$4]}"
  echo "  processors busy/waiting, $3: $(cat "$RUN/$2.cores")"
  echo "  processors busy/waiting, $5: $(cat "$RUN/$4.cores")"
}

# nginx's processor time a request (its busy processors over the req/s).
nginx_us() {
  awk -v cores="$(cat "$RUN/$1.cores")" -v rps="$(rps_of "${FIGURE[$1]}")" 'BEGIN {
    match(cores, /nginx [0-9.]+/); printf "%.0f", substr(cores, RSTART + 6, RLENGTH - 6) * 1e6 / rps }'
}
# ratio_line ONE TWO LABEL: the ratio of two runs and its verdict.
ratio_line() {
  local ratio
  ratio=$(quotient "$(rps_of "${FIGURE[$2]}")" "$(rps_of "${FIGURE[$1]}")")
  printf '  2 processes / 1 process, %s: %.2fx (target at least 1.8x: %s); nginx %s and %s us a request\n' \
    "$3" "$ratio" "$(verdict "$ratio >= 1.8")" "$(nginx_us "$1")" "$(nginx_us "$2")"
}

echo
echo "(a) report page, $SESSIONS logged-in sessions, ${DURATION}s each, nginx + TLS (wrk, $WRK_THREADS threads)"
echo "  the routing cookies of $((SESSIONS * 3 / 2)) sessions: $SPLIT; measured: $((SESSIONS / 2)) of each"
figures "   wrong" one "1 process behind nginx" two "2 processes behind the same nginx"
ratio_line one two "nginx on 2 processors"
if [ "$PINNED" = 1 ]; then
  echo "  the same with nginx on 4 processors (wrk 1-2, nginx 3-6, app 1 7-8, app 2 9-10, the nodes sharing 11-14):"
  figures "   wrong" one4 "1 process behind nginx (4 processors)" two4 "2 processes behind nginx (4 processors)"
  ratio_line one4 two4 "nginx on 4 processors"
fi

echo
echo "(b) mixed load (report page, post, report page), $MIX_SESSIONS sessions, each on its own connection, 2 processes, ${DURATION}s each"
figures "  posted   acked  failed" small "from $SMALL_TASKS tasks" large "from $LARGE_TASKS tasks"
SPREAD=$(quotient "$(rps_of "${FIGURE[large]}")" "$(rps_of "${FIGURE[small]}")")
printf '  at %d tasks / at %d tasks: %.3f (target within 10%%: %s)\n' "$LARGE_TASKS" "$SMALL_TASKS" "$SPREAD" \
  "$(verdict "$SPREAD >= 0.9 && $SPREAD <= 1.1")"
echo "  All $ACKED acknowledged posts are on each of the 3 nodes (InnoDB check table); the table ends at $TASKS_AFTER tasks."

[ "${SKIP_FAILURES:-0}" = 1 ] && { stop_watchdog; exit 0; }
echo
echo "(c) failures under load (tests/cluster/failures.sh: load.cjs, 3 sessions on each process, 50 ms between posts), load $(load_now)"
step() { echo "  ok: $1"; }
failure_steps
stop_watchdog
