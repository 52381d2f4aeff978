# Sourced after lib.sh by tests/cluster/run.sh and bench/cluster_load.sh:
# the failures of the production layout under load (load.cjs: 3 sessions on
# each app process), each judged by check.cjs, which prints its figures and
# fails the step when a user was not served as promised:
#  - app 1 killed (SIGKILL), then node2 stopped (SIGTERM): app 1's users are
#    served, signed in, by app 2 within 1 s and no GET of theirs fails; app
#    2's users see at most one failed request each; every acknowledged post
#    is on the nodes left; node2 rejoins by IST and app 2's pool moves back;
#  - a rolling restart of both processes: nobody sees the login page;
#  - node2 crashed (SIGKILL): the longest wait of app 2's users is printed.
# The caller defines step "what was done" (called after each one).

now_ms() { date +%s%3N; }

# load_start DIR SECONDS: load.cjs on 3 sessions a process, in the
# background (LOAD_PID), once they are logged in.
load_start() {
  mkdir -p "$1"
  NODE_EXTRA_CA_CERTS="$RUN/nginx/tls/cert.pem" node "$CLUSTER_DIR/load.cjs" "$BASE" \
    "http://127.0.0.1:$(app_port 1)" "http://127.0.0.1:$(app_port 2)" 3 "$2" "$1" >"$1/stdout.log" 2>&1 &
  LOAD_PID=$!
  wait_for 120 test -f "$1/ready" || { cat "$1/stdout.log" >&2; fail "the load sessions were not set up ($1)"; }
}

load_wait() { wait "$LOAD_PID" || { cat "$1/stdout.log" >&2; fail "the load client failed ($1)"; }; }

# all_acked "NODES" FILE: every post named in FILE is on each of NODES.
all_acked() {
  local acked got n
  acked=$(grep -c . "$2")
  ((acked > 0)) || fail "no post was acknowledged"
  for n in $1; do
    got=$(count_acked "$n" "$2")
    [ "$got" = "$acked" ] || fail "node$n has $got rows for the $acked acknowledged posts"
  done
  echo "$acked"
}

failure_kill_and_stop() {
  FAIL_LOAD="$RUN/load"
  load_start "$FAIL_LOAD" 16
  step "6 sessions logged in through nginx (3 on each process)"
  sleep 4
  local killed stopped
  killed=$(now_ms)
  kill_app 1
  sleep 1
  stopped=$(now_ms)
  stop_node 2
  step "under load: app 1 killed (SIGKILL), node2 stopped (SIGTERM)"
  load_wait "$FAIL_LOAD"
  node "$CLUSTER_DIR/check.cjs" failover "$FAIL_LOAD" "$killed" "$stopped" \
    || fail "sessions were not served as they should be (see above)"
  grep -q "opened on 127.0.0.1:$(sql_port 3)\|opened on 127.0.0.1:$(sql_port 1)" "$RUN/app2/server.log" \
    || fail "app 2 did not move to another node"
  step "app 1's users went on at app 2 within 1 s, signed in, no GET failed; app 2's failed at most once each"
  local acked
  acked=$(all_acked "1 3" "$FAIL_LOAD/acked.txt")
  step "all $acked acknowledged posts are on node1 and node3"
}

failure_rejoin() {
  local before writesets sums
  before=$(wc -l <"$G/node2/error.log")
  start_node 2
  # Only what node2 logged since its restart: a full transfer would also catch
  # up, but it means the clean leave was not remembered.
  tail -n +"$((before + 1))" "$G/node2/error.log" >"$G/node2/rejoin.log"
  grep -q "Receiving IST: [0-9]* writesets" "$G/node2/rejoin.log" || fail "node2 did not catch up by IST"
  grep -q "rsync SST completed on joiner" "$G/node2/rejoin.log" && fail "node2 needed a full state transfer"
  writesets=$(sed -n 's/.*Receiving IST: \([0-9]*\) writesets.*/\1/p' "$G/node2/rejoin.log" | tail -1)
  all_acked 2 "$FAIL_LOAD/acked.txt" >/dev/null
  sums=$(for n in 1 2 3; do node_sql "$n" "SELECT COUNT(*), SUM(CRC32(CONCAT_WS('|', id, sdate, sfabr, xiangmmc))) FROM $DB_NAME.zhoubao"; done | sort -u | wc -l)
  [ "$sums" = 1 ] || fail "the nodes' tables differ after node2 rejoined"
  step "node2 rejoined by IST ($writesets writesets); all three nodes hold the same rows"
  # app 2's pool went to node3 when node2 left; it moves back as its
  # connections are used (each health check leases one).
  moved_back() {
    curl -fs -o /dev/null "http://127.0.0.1:$(app_port 2)/healthz"
    grep -q "is ready again; moving connection" "$RUN/app2/server.log"
  }
  wait_for 30 moved_back || fail "app 2's pool did not move back to node2"
  step "app 2's connections move back to node2"
}

# A rolling restart under load: each process in turn stopped (SIGTERM) and
# started again. Its users go on at the other process, signed in. nginx
# sends nothing to a process for fail_timeout (10 s) after its failures, so
# the next process stops only once the last one is back in its upstream
# (its fail_timeout counts from its last failure, a moment before it is up).
failure_roll() {
  local fail_timeout=12 i
  start_app 1
  sleep "$fail_timeout"
  FAIL_ROLL="$RUN/roll"
  load_start "$FAIL_ROLL" $((2 * fail_timeout + 4))
  sleep 2
  for i in 1 2; do
    stop_app "$i"
    start_app "$i"
    sleep "$fail_timeout"
  done
  load_wait "$FAIL_ROLL"
  node "$CLUSTER_DIR/check.cjs" roll "$FAIL_ROLL" || fail "a user saw the login page during the rolling restart"
  step "rolling restart of both processes under load: nobody saw the login page"
}

# A crashed node (SIGKILL) under load: app 2's pool is on node2 again; the
# longest wait of its users for an acknowledged post is measured and printed.
failure_crash() {
  local crashed acked
  FAIL_CRASH="$RUN/crash"
  load_start "$FAIL_CRASH" 12
  sleep 3
  crashed=$(now_ms)
  kill -KILL "${NODE_PID[2]}"
  wait_gone "${NODE_PID[2]}" 10 || true
  NODE_PID[2]=""
  load_wait "$FAIL_CRASH"
  node "$CLUSTER_DIR/check.cjs" crash "$FAIL_CRASH" "$crashed" || fail "an app 2 user posted nothing after its node crashed"
  cat "$FAIL_LOAD/acked.txt" "$FAIL_ROLL/acked.txt" "$FAIL_CRASH/acked.txt" >"$RUN/acked-failures.txt"
  acked=$(all_acked "1 3" "$RUN/acked-failures.txt")
  step "node2 crashed (SIGKILL) under load: app 2's users went on; all $acked acknowledged posts on node1 and node3"
}

failure_steps() {
  failure_kill_and_stop
  failure_rejoin
  failure_roll
  failure_crash
}
