# Shared by tests/cluster/run.sh and bench/cluster_load.sh: a three-node
# MariaDB Galera cluster, two weekly-report processes (each on its own node
# first) and nginx with TLS in front of them, all on 127.0.0.1, in a scratch
# folder of their own. Every process is started here, remembered by its pid
# and stopped by cluster_cleanup (set it as the EXIT trap).
#
# Environment: WEEKLY_REPORT (the server binary), WR_CLUSTER_DB_PORT (first of
# 9 ports for the nodes, default 23341), WR_CLUSTER_WEB_PORT (first of 7 ports
# for nginx, the apps and the nodes' state transfers, default 18441),
# WR_CLUSTER_KEEP=1 keeps the scratch folder. CPUS[node1..3], CPUS[app1..2]
# and CPUS[nginx] (set after sourcing) pin each process to a taskset list of
# processors; unset, they run anywhere. PIN_NICE: see pinned. Every port lies below the
# ephemeral range (32768 up): a client connection there may hold a node's
# port when it restarts, and a node whose IST port is taken falls back to a
# full state transfer.

CLUSTER_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
RUN="$(mktemp -d /tmp/wr-cluster.XXXXXX)"
chmod 755 "$RUN"
G="$RUN/galera"
DB_PORT="${WR_CLUSTER_DB_PORT:-23341}"
WEB_PORT="${WR_CLUSTER_WEB_PORT:-18441}"
sql_port() { echo $((DB_PORT + $1 - 1)); }       # node N: SQL
gcomm_port() { echo $((DB_PORT + 2 + $1)); }     # node N: group communication
ist_port() { echo $((DB_PORT + 5 + $1)); }       # node N: incremental state transfer
sst_port() { echo $((WEB_PORT + 3 + $1)); }      # node N: full state transfer
HTTPS_PORT=$WEB_PORT
HTTP_PORT=$((WEB_PORT + 1))
app_port() { echo $((WEB_PORT + 1 + $1)); }      # app process I
DB_USER=wr_app
DB_PASSWORD="wr-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
DB_NAME=wr
BASE="https://127.0.0.1:$HTTPS_PORT"
declare -A APP_PID NODE_PID CPUS
NGINX_PID=""

log() { echo "[$(date +%T)] $*" >&2; }
fail() { log "FAIL: $*"; exit 1; }

# pinned NAME: the command words that run a process on CPUS[NAME] (none when
# unset), at the scheduling priority PIN_NICE when that is set (a negative
# one, as root, keeps a shared machine's other work from taking the turns).
pinned() { [ -z "${CPUS[$1]:-}" ] || echo "${PIN_NICE:+nice -n $PIN_NICE }taskset -c ${CPUS[$1]}"; }

# Waits until `$2...` succeeds, at most $1 seconds.
wait_for() {
  local limit=$1; shift
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# Waits for a process started by us to end, at most $2 seconds.
wait_gone() {
  local pid=$1 deadline=$((SECONDS + $2))
  while kill -0 "$pid" 2>/dev/null; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# ---- Galera ----------------------------------------------------------------

node_sql() {  # node_sql N "statements" [client options]: as root over the node's socket
  local n=$1 q=$2; shift 2
  mariadb --defaults-file="$G/node$n.cnf" -uroot -NB "$@" -e "$q"
}

# count_acked N FILE: how many rows of node N's zhoubao carry a project named
# in FILE (one a line). The names go in through the file, never spliced into SQL.
# InnoDB, not MEMORY: a MEMORY table is full at max_heap_table_size (about
# 20,000 names).
count_acked() {
  node_sql "$1" "CREATE TEMPORARY TABLE acked (p VARCHAR(255) COLLATE utf8mb4_unicode_ci PRIMARY KEY) ENGINE=InnoDB;
    LOAD DATA LOCAL INFILE '$2' INTO TABLE acked;
    SELECT COUNT(*) FROM acked JOIN zhoubao z ON z.xiangmmc = acked.p;" --local-infile=1 -D "$DB_NAME"
}

app_sql() {  # app_sql N "statements": as the application's user over TCP
  mariadb -h127.0.0.1 -P"$(sql_port "$1")" -u"$DB_USER" -p"$DB_PASSWORD" -NB "$DB_NAME" -e "$2"
}

node_synced() {
  [ "$(node_sql "$1" "SHOW STATUS LIKE 'wsrep_local_state_comment'" 2>/dev/null | cut -f2)" = Synced ]
}

# Synced, or no use waiting: the process has ended.
node_synced_or_dead() { node_synced "$1" || ! kill -0 "${NODE_PID[$1]}" 2>/dev/null; }

write_node_config() {
  local n=$1 owner=""
  mkdir -p "$G/node$n/data"
  if [ "$(id -u)" = 0 ]; then owner="user=mysql"; chown -R mysql:mysql "$G/node$n"; fi
  cat >"$G/node$n.cnf" <<CNF
[mariadbd]
$owner
datadir=$G/node$n/data
socket=$G/node$n/mysqld.sock
pid-file=$G/node$n/mysqld.pid
log-error=$G/node$n/error.log
port=$(sql_port "$n")
bind-address=127.0.0.1
skip-name-resolve
character-set-server=utf8mb4
collation-server=utf8mb4_unicode_ci
# Above the bench's 300,000 tasks (about 64 MB of table): a smaller pool
# reads the table from disk as it grows, and a bench of costs that do not
# grow with the table would measure the disk.
innodb_buffer_pool_size=256M
innodb_flush_log_at_trx_commit=2
binlog_format=ROW
default_storage_engine=InnoDB
innodb_autoinc_lock_mode=2
# The app keeps its task count by triggers; with binary logging on (as on
# every cluster node) only a SUPER user may make them otherwise, and without
# them every post and page view counts the whole table.
log_bin_trust_function_creators=1
wsrep_on=ON
wsrep_provider=/usr/lib/galera/libgalera_smm.so
wsrep_cluster_name=wr_test_cluster
wsrep_cluster_address=gcomm://127.0.0.1:$(gcomm_port 1),127.0.0.1:$(gcomm_port 2),127.0.0.1:$(gcomm_port 3)
wsrep_node_name=node$n
wsrep_node_address=127.0.0.1:$(gcomm_port "$n")
wsrep_provider_options="gmcast.listen_addr=tcp://127.0.0.1:$(gcomm_port "$n");ist.recv_addr=127.0.0.1:$(ist_port "$n");gcache.size=64M"
wsrep_sst_receive_address=127.0.0.1:$(sst_port "$n")
wsrep_sst_method=rsync
[client]
socket=$G/node$n/mysqld.sock
CNF
}

# Starts node N (extra arguments go to mariadbd) and waits until it is Synced.
start_node() {
  local n=$1; shift
  if [ -n "${NODE_PID[$n]:-}" ] && kill -0 "${NODE_PID[$n]}" 2>/dev/null; then
    fail "node$n is still running"   # a second mariadbd on a live node's files would wreck it
  fi
  $(pinned "node$n") mariadbd --defaults-file="$G/node$n.cnf" "$@" >>"$G/node$n/stdout.log" 2>&1 &
  NODE_PID[$n]=$!
  wait_for 120 node_synced_or_dead "$n" || true
  node_synced "$n" || { tail -30 "$G/node$n/error.log" >&2; fail "node$n did not reach Synced"; }
}

# Stops node N with SIGTERM (a clean leave: it rejoins by IST).
stop_node() {
  local n=$1 pid=${NODE_PID[$1]:-}
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || true
  wait_gone "$pid" 60 || { kill -KILL "$pid" 2>/dev/null; wait_gone "$pid" 10 || true; }
  NODE_PID[$n]=""
}

start_cluster() {
  mkdir -p "$G"
  for n in 1 2 3; do write_node_config "$n"; done
  mariadb-install-db --defaults-file="$G/node1.cnf" --skip-test-db >"$G/install.log" 2>&1 \
    || { cat "$G/install.log" >&2; fail "mariadb-install-db failed"; }
  start_node 1 --wsrep-new-cluster
  node_sql 1 "CREATE DATABASE $DB_NAME CHARACTER SET utf8mb4;
    CREATE USER '$DB_USER'@'127.0.0.1' IDENTIFIED BY '$DB_PASSWORD';
    GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, INDEX, ALTER, TRIGGER ON $DB_NAME.* TO '$DB_USER'@'127.0.0.1';"
  for n in 2 3; do start_node "$n"; done   # each by a full state transfer from node1
  [ "$(node_sql 1 "SHOW STATUS LIKE 'wsrep_cluster_size'" | cut -f2)" = 3 ] || fail "the cluster is not 3 nodes"
}

# ---- the app processes ---------------------------------------------------------

# The database URL of an app process: its own node first, then the others.
app_url() {
  local order
  if [ "$1" = 1 ]; then order="1 2 3"; else order="2 3 1"; fi
  local nodes=""
  for n in $order; do nodes+="${nodes:+,}127.0.0.1:$(sql_port "$n")"; done
  echo "mysql://$DB_USER@$nodes/$DB_NAME"
}

app_up() { curl -fs -o /dev/null "http://127.0.0.1:$(app_port "$1")/static/wr.css"; }

start_app() {
  local i=$1
  mkdir -p "$RUN/app$i"
  (cd "$RUN/app$i" && exec env WEEKLY_REPORT_DB_URL="$(app_url "$i")" WEEKLY_REPORT_DB_PASSWORD="$DB_PASSWORD" \
    WEEKLY_REPORT_PASSWORD_COST=min WEEKLY_REPORT_LOG_LEVEL=info \
    WEEKLY_REPORT_ACCOUNTS_ACTION_BURST=1000000 WEEKLY_REPORT_ACCOUNTS_ACTIONS_PER_MINUTE=1000000 WEEKLY_REPORT_POOL_SIZE="${APP_POOL_SIZE:-8}" \
    WEEKLY_REPORT_WEB_TRUSTED_PROXIES="127.0.0.1,::1" \
    TMPDIR="$RUN/app$i" $(pinned "app$i") "$WEEKLY_REPORT" --port "$(app_port "$i")" --bind 127.0.0.1 >>"$RUN/app$i/server.log" 2>&1) &
  APP_PID[$i]=$!
  disown "${APP_PID[$i]}"  # its end (killed on purpose) is no news for the log
  wait_for 60 app_up "$i" || { tail -50 "$RUN/app$i/server.log" >&2; fail "app $i did not start"; }
}

# Stops app process I as systemd does (SIGTERM: it drains, then exits).
stop_app() {
  local pid=${APP_PID[$1]:-}
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || true
  wait_gone "$pid" 30 || { kill -KILL "$pid" 2>/dev/null; wait_gone "$pid" 10 || true; }
  APP_PID[$1]=""
}

kill_app() {
  local pid=${APP_PID[$1]:-}
  [ -n "$pid" ] || return 0
  kill -KILL "$pid" 2>/dev/null || true
  wait_gone "$pid" 10 || true
  APP_PID[$1]=""
}

# ---- nginx ---------------------------------------------------------------------

# The site and nginx's main configuration are the deployed files as they
# stand, with the values their headers name rewritten (ports, paths).
SITE_SOURCE="${WR_CLUSTER_SITE:-$CLUSTER_DIR/../../deploy/nginx/weekly-report.conf}"
MAIN_SOURCE="$CLUSTER_DIR/../../deploy/nginx/nginx.conf"

write_nginx_config() {
  mkdir -p "$RUN/nginx/logs" "$RUN/nginx/tmp" "$RUN/nginx/tls"
  # ECDSA P-256, as the README makes it.
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -keyout "$RUN/nginx/tls/key.pem" \
    -out "$RUN/nginx/tls/cert.pem" -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
    >/dev/null 2>&1 || fail "openssl could not make the certificate"
  sed -e "s|@RUN@|$RUN|g" "$CLUSTER_DIR/nginx-http.conf.in" >"$RUN/nginx/http.conf"
  # Pinned, one worker per processor of its own ("auto" counts them all),
  # each bound to its own: left free on the set, the scheduler may put two
  # on one processor while other work runs on the other. (Not in the
  # shipped nginx.conf: there nginx shares the machine with the apps.)
  local workers=auto affinity=""
  if [ -n "${CPUS[nginx]:-}" ]; then
    workers=$(taskset -c "${CPUS[nginx]}" nproc)
    affinity=$(taskset -c "${CPUS[nginx]}" python3 -c 'import os
print(" ".join(format(1 << c, "b") for c in sorted(os.sched_getaffinity(0))))')
    affinity="\nworker_cpu_affinity $affinity;"
  fi
  # No user to switch to and no system modules: the test's nginx runs as
  # whoever runs the test.
  sed -e '/^user www-data;/d' -e '\#^include /etc/nginx/modules-enabled/\*.conf;#d' \
      -e "s/^worker_processes auto;/worker_processes $workers;$affinity/" \
      -e "s#/run/nginx.pid#$RUN/nginx/nginx.pid#" -e "s#/var/log/nginx/#$RUN/nginx/logs/#" \
      -e "s#/etc/nginx/sites-enabled/\*#$RUN/nginx/http.conf#" "$MAIN_SOURCE" >"$RUN/nginx/nginx.conf"
  sed -e "s/127.0.0.1:8081/127.0.0.1:$(app_port 1)/" -e "s/127.0.0.1:8082/127.0.0.1:$(app_port 2)/" \
      -e "s/listen 80 /listen 127.0.0.1:$HTTP_PORT /" -e "s/listen 443 /listen 127.0.0.1:$HTTPS_PORT /" \
      -e "s/:443\$request_uri/:$HTTPS_PORT\$request_uri/" \
      -e "s#/etc/ssl/certs/weekly-report.crt#$RUN/nginx/tls/cert.pem#" \
      -e "s#/etc/ssl/private/weekly-report.key#$RUN/nginx/tls/key.pem#" \
      "$SITE_SOURCE" >"$RUN/nginx/site.conf"
}

nginx_up() { curl -fs -o /dev/null --cacert "$RUN/nginx/tls/cert.pem" "$BASE/static/wr.css"; }

# Started after the apps answer: nginx would otherwise mark them down at once.
start_nginx() {
  write_nginx_config
  local n=(nginx -p "$RUN/nginx/" -c "$RUN/nginx/nginx.conf" -e "$RUN/nginx/logs/error.log")
  "${n[@]}" -t >"$RUN/nginx/logs/test.log" 2>&1 || { cat "$RUN/nginx/logs/test.log" >&2; fail "bad nginx config"; }
  $(pinned nginx) "${n[@]}" -g 'daemon off;' >"$RUN/nginx/logs/stdout.log" 2>&1 &
  NGINX_PID=$!
  wait_for 30 nginx_up || { cat "$RUN/nginx/logs/error.log" >&2; fail "nginx did not answer over TLS"; }
}

stop_nginx() {
  [ -n "$NGINX_PID" ] || return 0
  kill -QUIT "$NGINX_PID" 2>/dev/null || true
  wait_gone "$NGINX_PID" 15 || { kill -KILL "$NGINX_PID" 2>/dev/null; wait_gone "$NGINX_PID" 5 || true; }
  NGINX_PID=""
}

# ---- the time limit ---------------------------------------------------------------

WATCHDOG=""
# Ends the script with SIGTERM (and so its clean-up) after $1 seconds.
start_watchdog() {
  ( sleep "$1" & echo $! >"$RUN/watchdog.pid"; wait $!; echo "time limit of $1 s reached" >&2; kill -TERM $$ ) \
    >/dev/null 2>>"$RUN/watchdog.log" &
  WATCHDOG=$!
  trap 'exit 1' TERM
}

stop_watchdog() {
  [ -n "$WATCHDOG" ] || return 0
  kill "$WATCHDOG" 2>/dev/null
  [ -f "$RUN/watchdog.pid" ] && kill "$(cat "$RUN/watchdog.pid")" 2>/dev/null
  WATCHDOG=""
}

# ---- clean-up --------------------------------------------------------------------

cluster_cleanup() {
  local status=$?
  set +e
  stop_watchdog
  [ -f "$RUN/watchdog.log" ] && cat "$RUN/watchdog.log" >&2
  for i in "${!APP_PID[@]}"; do
    [ -n "${APP_PID[$i]}" ] && kill -TERM "${APP_PID[$i]}" 2>/dev/null
  done
  if [ -n "$NGINX_PID" ]; then kill -QUIT "$NGINX_PID" 2>/dev/null; fi
  for i in "${!APP_PID[@]}"; do
    [ -n "${APP_PID[$i]}" ] && { wait_gone "${APP_PID[$i]}" 15 || kill -KILL "${APP_PID[$i]}" 2>/dev/null; }
  done
  if [ -n "$NGINX_PID" ]; then wait_gone "$NGINX_PID" 15 || kill -KILL "$NGINX_PID" 2>/dev/null; fi
  for n in 3 2 1; do
    [ -n "${NODE_PID[$n]:-}" ] && kill -TERM "${NODE_PID[$n]}" 2>/dev/null
  done
  for n in 3 2 1; do
    [ -n "${NODE_PID[$n]:-}" ] && { wait_gone "${NODE_PID[$n]}" 60 || kill -KILL "${NODE_PID[$n]}" 2>/dev/null; }
  done
  if [ "$status" != 0 ] || [ -n "${WR_CLUSTER_KEEP:-}" ]; then
    log "logs kept in $RUN"
  else
    rm -rf "$RUN"
  fi
  exit "$status"
}
