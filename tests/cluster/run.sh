#!/usr/bin/env bash
# The production layout on one host, and its failures: a three-node Galera
# cluster, two weekly-report processes (each on its own node first), nginx
# with TLS in front. A real Chromium logs in, posts and exports 11.xls; an
# office of 300 browsers behind one address logs in; then, under load, one
# app process is killed and the other process's node is stopped (the killed
# process's users go on elsewhere, signed in; the data must survive and the
# stopped node must catch up); both processes are restarted in turn (nobody
# is logged out); a node is crashed (the users' longest wait is printed).
# Loopback only, bounded in time; stops everything it started; exit 0 only
# when every check holds. Prints each step with its time.
#
#   WEEKLY_REPORT=build/weekly-report bash tests/cluster/run.sh
# See lib.sh for the ports and other settings.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
WEEKLY_REPORT="${WEEKLY_REPORT:-$ROOT/build/weekly-report}"
[ -x "$WEEKLY_REPORT" ] || { echo "no server binary at $WEEKLY_REPORT" >&2; exit 1; }
for tool in mariadbd mariadb-install-db nginx openssl rsync node curl; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh with WITH_TEST_DEPS=1)" >&2; exit 1; }
done
[ -f /usr/lib/galera/libgalera_smm.so ] || { echo "galera-4 is missing" >&2; exit 1; }
export NODE_PATH="${NODE_PATH:-$ROOT/tests/node/node_modules}"

# shellcheck source=tests/cluster/lib.sh
source "$ROOT/tests/cluster/lib.sh"
trap cluster_cleanup EXIT
# The whole run is bounded: a stuck step ends it (and the trap cleans up).
start_watchdog "${WR_CLUSTER_LIMIT:-540}"

STEPS=()
START=$SECONDS
STEP_START=$SECONDS
step() {  # step "what was done": closes the running step
  STEPS+=("$(printf '%-72s %4ds' "$1" $((SECONDS - STEP_START)))")
  log "ok: $1"
  STEP_START=$SECONDS
}
now_ms() { date +%s%3N; }

start_cluster
step "three Galera nodes synced (bootstrap + 2 full state transfers)"

start_app 1
start_app 2
step "two app processes up (app 1 on node1 first, app 2 on node2 first)"

start_nginx
curl -s -o /dev/null -w '%{http_code} %{redirect_url}' "http://127.0.0.1:$HTTP_PORT/x" | grep -q "^301 https://" \
  || fail "plain HTTP is not redirected to HTTPS"
curl -fs -o /dev/null "$BASE/static/wr.css" 2>/dev/null && fail "an untrusted certificate was accepted"
step "nginx with TLS (self-signed certificate) in front of both"

mkdir -p "$RUN/browser"
timeout 180 node "$ROOT/tests/cluster/browser.cjs" "$BASE" "$RUN/browser" >"$RUN/browser/result.json" \
  || fail "the browser could not log in, post and export"
step "Chromium over HTTPS: login, post, export 11.xls (valid xls)"

# An office behind one address: 300 browsers of 6 connections each log in at
# once, straight to app 2 (the address is the peer's) and through nginx (the
# forwarded one). 127.0.0.1 is the apps' trusted proxy, so the office comes
# from other loopback addresses.
for via in "http://127.0.0.1:$(app_port 2) 127.0.0.2 directly" "$BASE 127.0.0.3 through nginx"; do
  read -r office_base office_address office_how <<<"$via"
  NODE_EXTRA_CA_CERTS="$RUN/nginx/tls/cert.pem" timeout 120 node "$ROOT/tests/cluster/office.cjs" \
    "$office_base" "$office_address" 300 6 >"$RUN/office-${office_address}.log" 2>&1 \
    || { cat "$RUN/office-${office_address}.log" >&2; fail "the office ($office_how) could not log in"; }
  log "$(head -1 "$RUN/office-${office_address}.log")"
  step "an office of 300 browsers x 6 connections, one address, $office_how: all in, no 503"
done

# ---- load, then the failures ------------------------------------------------------
LOAD="$RUN/load"
mkdir -p "$LOAD"
LOAD_SECONDS=16
NODE_EXTRA_CA_CERTS="$RUN/nginx/tls/cert.pem" node "$ROOT/tests/cluster/load.cjs" "$BASE" \
  "http://127.0.0.1:$(app_port 1)" "http://127.0.0.1:$(app_port 2)" 3 "$LOAD_SECONDS" "$LOAD" \
  >"$LOAD/stdout.log" 2>&1 &
LOAD_PID=$!
wait_for 120 test -f "$LOAD/ready" || { cat "$LOAD/stdout.log" >&2; fail "the load sessions were not set up"; }
step "6 sessions logged in through nginx (3 on each process)"

sleep 4
KILLED_MS=$(now_ms)
kill_app 1
sleep 1
STOPPED_MS=$(now_ms)
stop_node 2
step "under load: app 1 killed (SIGKILL), node2 stopped (SIGTERM)"

wait "$LOAD_PID" || { cat "$LOAD/stdout.log" >&2; fail "the load client failed"; }
node "$ROOT/tests/cluster/check.cjs" "$LOAD" "$KILLED_MS" "$STOPPED_MS" \
  || fail "sessions were not served as they should be (see above)"
grep -q "opened on 127.0.0.1:$(sql_port 3)\|opened on 127.0.0.1:$(sql_port 1)" "$RUN/app2/server.log" \
  || fail "app 2 did not move to another node"
step "app 2's users went on (its pool moved on); app 1's went on at app 2, still signed in"

# Every acknowledged post is in the table, on every node still running.
ACKED=$(grep -c . "$LOAD/acked.txt")
((ACKED > 0)) || fail "no post was acknowledged"
for n in 1 3; do
  got=$(count_acked "$n" "$LOAD/acked.txt")
  [ "$got" = "$ACKED" ] || fail "node$n has $got rows for the $ACKED acknowledged posts"
done
step "all $ACKED acknowledged posts are on node1 and node3"

LOG_BEFORE=$(wc -l <"$G/node2/error.log")
start_node 2
# Only what node2 logged since its restart: a full transfer would also catch
# up, but it means the clean leave was not remembered.
tail -n +"$((LOG_BEFORE + 1))" "$G/node2/error.log" >"$G/node2/rejoin.log"
grep -q "Receiving IST: [0-9]* writesets" "$G/node2/rejoin.log" || fail "node2 did not catch up by IST"
grep -q "rsync SST completed on joiner" "$G/node2/rejoin.log" && fail "node2 needed a full state transfer"
IST_WRITESETS=$(sed -n 's/.*Receiving IST: \([0-9]*\) writesets.*/\1/p' "$G/node2/rejoin.log" | tail -1)
[ "$(count_acked 2 "$LOAD/acked.txt")" = "$ACKED" ] || fail "node2 lacks acknowledged posts after rejoining"
sums=$(for n in 1 2 3; do node_sql "$n" "SELECT COUNT(*), SUM(CRC32(CONCAT_WS('|', id, sdate, sfabr, xiangmmc))) FROM $DB_NAME.zhoubao"; done | sort -u | wc -l)
[ "$sums" = 1 ] || fail "the nodes' tables differ after node2 rejoined"
step "node2 rejoined by IST ($IST_WRITESETS writesets); all three nodes hold the same rows"

# app 2's pool went to node3 when node2 left; it moves back as its
# connections are used (each health check leases one).
moved_back() {
  curl -fs -o /dev/null "http://127.0.0.1:$(app_port 2)/healthz"
  grep -q "is ready again; moving connection" "$RUN/app2/server.log"
}
wait_for 30 moved_back || fail "app 2's pool did not move back to node2"
step "app 2's connections move back to node2"

# A rolling restart under load: each process in turn stopped (SIGTERM) and
# started again. Its users go on at the other process, signed in. nginx
# sends nothing to a process for fail_timeout (10 s) after its failures, so
# the next process stops only once the last one is back in its upstream
# (its fail_timeout counts from its last failure, a moment before it is up).
NGINX_FAIL_TIMEOUT=12
start_app 1
sleep "$NGINX_FAIL_TIMEOUT"
ROLL="$RUN/roll"
mkdir -p "$ROLL"
NODE_EXTRA_CA_CERTS="$RUN/nginx/tls/cert.pem" node "$ROOT/tests/cluster/load.cjs" "$BASE" \
  "http://127.0.0.1:$(app_port 1)" "http://127.0.0.1:$(app_port 2)" 3 $((2 * NGINX_FAIL_TIMEOUT + 4)) "$ROLL" \
  >"$ROLL/stdout.log" 2>&1 &
ROLL_PID=$!
wait_for 120 test -f "$ROLL/ready" || { cat "$ROLL/stdout.log" >&2; fail "the load sessions were not set up again"; }
sleep 2
for i in 1 2; do
  stop_app "$i"
  start_app "$i"
  sleep "$NGINX_FAIL_TIMEOUT"
done
wait "$ROLL_PID" || { cat "$ROLL/stdout.log" >&2; fail "the load client failed during the rolling restart"; }
node -e 'const s = require(process.argv[1]);
  const n = (kinds) => s.reduce((sum, x) => sum + x.events.filter(([, k]) => kinds.includes(k)).length, 0);
  console.log(`  ${n(["acked"])} posts acknowledged, ${n(["error", "not-shown"])} failed, ` +
    `${n(["login-page", "login-page-after-post"])} login pages seen`);
  process.exit(n(["login-page", "login-page-after-post"]) === 0 ? 0 : 1);' "$ROLL/sessions.json" \
  || fail "a user saw the login page during the rolling restart"
step "rolling restart of both processes under load: nobody saw the login page"

# A crashed node (SIGKILL) under load: app 2's pool is on node2 again; the
# longest wait of its users for an acknowledged post is measured and printed.
CRASH="$RUN/crash"
mkdir -p "$CRASH"
NODE_EXTRA_CA_CERTS="$RUN/nginx/tls/cert.pem" node "$ROOT/tests/cluster/load.cjs" "$BASE" \
  "http://127.0.0.1:$(app_port 1)" "http://127.0.0.1:$(app_port 2)" 3 12 "$CRASH" >"$CRASH/stdout.log" 2>&1 &
CRASH_PID=$!
wait_for 120 test -f "$CRASH/ready" || { cat "$CRASH/stdout.log" >&2; fail "the load sessions were not set up for the crash"; }
sleep 3
CRASHED_MS=$(now_ms)
kill -KILL "${NODE_PID[2]}"
wait_gone "${NODE_PID[2]}" 10 || true
NODE_PID[2]=""
wait "$CRASH_PID" || { cat "$CRASH/stdout.log" >&2; fail "the load client failed during the crash"; }
node -e 'const [file, crashed] = [process.argv[1], Number(process.argv[2])];
  const gaps = require(file).filter((s) => s.app === 2).map((s) => {
    const acked = s.events.filter(([, k]) => k === "acked").map(([t]) => t);
    const before = Math.max(...acked.filter((t) => t <= crashed));
    const after = Math.min(...acked.filter((t) => t > crashed));
    return after - before;
  });
  console.log(`  app 2 users waited at most ${Math.max(...gaps)} ms for a post across the crash of its node`);
  process.exit(gaps.every(Number.isFinite) ? 0 : 1);' "$CRASH/sessions.json" "$CRASHED_MS" \
  || fail "an app 2 user posted nothing after its node crashed"
cat "$ROLL/acked.txt" "$CRASH/acked.txt" >>"$LOAD/acked.txt"
ACKED=$(grep -c . "$LOAD/acked.txt")
for n in 1 3; do
  got=$(count_acked "$n" "$LOAD/acked.txt")
  [ "$got" = "$ACKED" ] || fail "node$n has $got rows for the $ACKED acknowledged posts after the crash"
done
step "node2 crashed (SIGKILL) under load: app 2's users went on; all $ACKED acknowledged posts on node1 and node3"

stop_watchdog
echo
echo "Cluster test passed in $((SECONDS - START)) s:"
printf '  %s\n' "${STEPS[@]}"
