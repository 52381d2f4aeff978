# Sourced by the load benches: a weekly-report server of the bench's own on a
# free loopback port, over an SQLite file in a scratch folder, with a
# settings file. Everything started here is stopped when the script exits.
#
#   ROOT=... SERVER=... ; source bench/bench_server.sh
#   bench_start_server NAME COST [EXTRA_TOML]   -> sets PORT, BASE, SERVER_PID, DB
#     (with BENCH_SERVER_CPUS set, the server runs on those processors only)
#   bench_stop_server NAME
#   bench_rss_kb PID [VmRSS|VmHWM]
# WORK is the scratch folder (removed at exit).

WORK="$(mktemp -d /tmp/wr-bench.XXXXXX)"
declare -A BENCH_PIDS=()

bench_cleanup() {
  local name
  for name in "${!BENCH_PIDS[@]}"; do
    kill "${BENCH_PIDS[$name]}" 2>/dev/null || true
    wait "${BENCH_PIDS[$name]}" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap bench_cleanup EXIT

# The load runs measure throughput: one account posts far faster than a
# person, and every client registers from one address. BENCH_DEFAULT_LIMITS=1
# keeps the server's own bounds (the hostile-user bench measures them).
bench_accounts_limits() {
  [ -n "${BENCH_DEFAULT_LIMITS:-}" ] && return 0
  printf '%s\n' "action_burst = 1000000" "actions_per_minute = 1000000" \
    "register_burst_per_address = 1000000" "register_burst = 1000000"
}

bench_free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# Starts the server NAME with password cost COST (min, interactive, ...);
# EXTRA_TOML is appended to the settings file. Waits up to 10 s for it.
bench_start_server() {
  local name="$1" cost="$2" extra="${3:-}"
  PORT="$(bench_free_port)"
  BASE="http://127.0.0.1:$PORT"
  DB="$WORK/$name.sqlite"
  cat >"$WORK/$name.toml" <<TOML
[server]
bind = "127.0.0.1"
port = $PORT

[database]
url = "sqlite:$DB"

[accounts]
password_cost = "$cost"
$(bench_accounts_limits)

[log]
level = "warn"

[web]
bench_routes = true
$extra
TOML
  local launch=()
  [ -n "${BENCH_SERVER_CPUS:-}" ] && launch=(taskset -c "$BENCH_SERVER_CPUS")
  "${launch[@]}" "$SERVER" --config "$WORK/$name.toml" >"$WORK/$name.log" 2>&1 &
  SERVER_PID=$!
  BENCH_PIDS[$name]=$SERVER_PID
  local _
  for _ in $(seq 100); do
    curl -fs -o /dev/null --max-time 1 "$BASE/static/wr.css" && return 0
    kill -0 "$SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "server $name did not start; its log:" >&2
  cat "$WORK/$name.log" >&2
  exit 1
}

bench_stop_server() {
  local pid="${BENCH_PIDS[$1]:-}"
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  unset "BENCH_PIDS[$1]"
}

# Resident memory of PID in kB: VmRSS (now) or VmHWM (peak so far).
bench_rss_kb() {
  awk -v key="${2:-VmRSS}:" '$1 == key { print $2 }' "/proc/$1/status"
}

# The path of the bare handler: /bench/bare where the server has it
# ([web] bench_routes), else the static style sheet.
bench_bare_path() {
  if [ "$(curl -s -o /dev/null -w '%{http_code}' --max-time 2 "$BASE/bench/bare")" = 200 ]; then
    echo /bench/bare
  else
    echo /static/wr.css
  fi
}

# Tasks written straight into the table the server created.
bench_fill_tasks() {
  /usr/bin/python3 - "$DB" "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=30)
db.executemany("insert into zhoubao (sdate, sfabr, xiangmmc) values (?, ?, ?)",
               (("2026-01-01 08:00:00", "bench", "project %d" % i) for i in range(int(sys.argv[2]))))
db.commit()
PY
}
