#!/usr/bin/env bash
# Memory of the server, loopback only, on SQLite; two servers started here:
#  1. peak resident memory while LOGINS wrong-password logins of one name
#     run in parallel at the interactive password cost (argon2id); target
#     below 400 MB; those the hashing pool cannot take are told "busy"
#     (counted). Meanwhile a normal user logs in from another address,
#     pressing the button again after each "busy", and must reach the report
#     page within 2 s;
#  2. resident memory after GETS cookie-less GETs of the login page (each one
#     a new session), against the idle server; target less
#     than 100 MB above it (python3 asyncio client, keep-alive);
#  3. exports (bench/export_load.py): EXPORTS parallel exports of a 65,535-task
#     table, FULL_EXPORTS at once of a 65,535-task table with every box filled
#     to its limit, and UNREAD sessions that ask for an export and never read
#     it (write deadline 15 s, held 20 s); the server's peak resident memory
#     in each under 300 MB, and a normal user's page read every 100 ms
#     answered within 1 s throughout. Exports past the server's bound are
#     told "busy" (counted).
# Prints the figures as a table; exit code 1 when a target is missed.
#
#   bash bench/memory.sh [SERVER_BINARY]   (default build/weekly-report)
# Environment: LOGINS (64), GETS (100000), CONNECTIONS (50), EXPORTS (30),
# FULL_EXPORTS (10), UNREAD (20), SKIP_EXPORTS=1 to leave part 3 out.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SERVER="${1:-$ROOT/build/weekly-report}"
LOGINS="${LOGINS:-64}"
GETS="${GETS:-100000}"
CONNECTIONS="${CONNECTIONS:-50}"
[ -x "$SERVER" ] || { echo "no server binary at $SERVER (cmake --build build --target weekly-report)" >&2; exit 1; }
source "$ROOT/bench/bench_server.sh"
ulimit -n 8192 2>/dev/null || true
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
rows=()
# Called inside $(...): the exit code comes from the rows at the end.
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { exit !(v < t) }' && echo PASS || echo FAIL; }

# 1. Parallel wrong-password logins at the interactive cost.
bench_start_server logins interactive
timeout 120 /usr/bin/python3 -c '
import asyncio, sys
sys.path.insert(0, sys.argv[1])
from web_client import Client
async def register(base):
    c = Client.for_base(base, timeout=60)
    await c.get_page()
    for name in ("memory", "normal"):
        status, _ = await c.event("btnreg:click", {"edt1": name, "edt2": "right"})
        if status != 303: sys.exit("registration of %s failed: %d" % (name, status))
        await c.get_page()
    await c.close()
asyncio.run(register(sys.argv[2]))
' "$ROOT/bench" "$BASE"
idle_kb="$(bench_rss_kb "$SERVER_PID")"
# From here VmHWM is the peak of the logins alone.
echo 5 >"/proc/$SERVER_PID/clear_refs"
result="$(timeout 300 /usr/bin/python3 -c '
import asyncio, sys, time
sys.path.insert(0, sys.argv[1])
from web_client import Client
BUSY = "服务器繁忙".encode()
async def wrong(c):
    status, _ = await c.event("btn1:click", {"edt1": "memory", "edt2": "wrong"})
    await c.get_page()
    return status, BUSY in c.last_body
async def normal(base):
    """Seconds until the normal user sees the report page, and its presses."""
    c = Client.for_base(base, timeout=60, source="127.0.0.2")
    await c.get_page()
    await asyncio.sleep(0.05)  # the attack is under way
    start, presses = time.monotonic(), 0
    while time.monotonic() - start < 10:
        presses += 1
        await c.event("btn1:click", {"edt1": "normal", "edt2": "right"})
        await c.get_page()
        if b"id=\"grid1\"" in c.last_body:
            break
        await asyncio.sleep(0.1)
    await c.close()
    return time.monotonic() - start, presses
async def main(base, n):
    clients = [Client.for_base(base, timeout=240) for _ in range(n)]
    await asyncio.gather(*(c.get_page() for c in clients))
    start = time.monotonic()
    answers, (seconds, presses) = await asyncio.gather(asyncio.gather(*(wrong(c) for c in clients)), normal(base))
    for c in clients: await c.close()
    bad = sum(s != 303 for s, _ in answers)
    busy = sum(b for _, b in answers)
    print("%d wrong-password logins in %.2f s, %d busy, %d not answered 303" % (n, time.monotonic() - start, busy, bad),
          file=sys.stderr)
    print("RESULT %d %d %.2f %d" % (busy, bad, seconds, presses))
asyncio.run(main(sys.argv[2], int(sys.argv[3])))
' "$ROOT/bench" "$BASE" "$LOGINS" | grep '^RESULT')"
read -r _ busy not_303 normal_s normal_presses <<<"$result"
peak_kb="$(bench_rss_kb "$SERVER_PID" VmHWM)"
bench_stop_server logins
rows+=("$(printf '%-44s %10s %10s %-12s %s' "idle, two accounts registered" "$(mb "$idle_kb")" "" "" "")")
rows+=("$(printf '%-44s %10s %10s %-12s %s' "peak during $LOGINS parallel wrong-password logins" "$(mb "$peak_kb")" "" "< 400" "$(verdict "$(mb "$peak_kb")" 400)")")
rows+=("$(printf '%-44s %10s %10s %-12s %s' "  of them told busy: $busy (not 303: $not_303)" "" "" "" "")")
rows+=("$(printf '%-44s %10s %10s %-12s %s' "  normal user logged in meanwhile, s ($normal_presses presses)" "$normal_s" "" "< 2" "$(verdict "$normal_s" 2)")")

# 2. Cookie-less GETs, each a new session.
bench_start_server gets min
for _ in 1 2 3; do curl -fs -o /dev/null "$BASE/"; done
sleep 1
idle2_kb="$(bench_rss_kb "$SERVER_PID")"
result="$(timeout 170 /usr/bin/python3 -c '
import asyncio, sys, time
sys.path.insert(0, sys.argv[1])
from web_client import Client, HttpError
async def main(base, total, connections):
    left, errors = [total], [0]
    async def worker():
        c = Client.for_base(base, timeout=10)
        while left[0] > 0:
            left[0] -= 1
            c.cookie = ""  # every request without a cookie: a new session each time
            try:
                status, _, _, _ = await c.request("GET", "/")
                errors[0] += status != 200
            except HttpError:
                errors[0] += 1
        await c.close()
    start = time.monotonic()
    await asyncio.wait_for(asyncio.gather(*(worker() for _ in range(connections))), 150)
    print("RESULT %d %.1f %d" % (total, time.monotonic() - start, errors[0]))
asyncio.run(main(sys.argv[2], int(sys.argv[3]), int(sys.argv[4])))
' "$ROOT/bench" "$BASE" "$GETS" "$CONNECTIONS" | grep '^RESULT')"
read -r _ requests seconds errors <<<"$result"
sleep 1
after_kb="$(bench_rss_kb "$SERVER_PID")"
growth_kb=$((after_kb - idle2_kb))
bench_stop_server gets
rows+=("$(printf '%-44s %10s %10s %-12s %s' "idle (second server)" "$(mb "$idle2_kb")" "" "" "")")
rows+=("$(printf '%-44s %10s %10s %-12s %s' "after $requests cookie-less GETs (${seconds}s, $errors errors)" "$(mb "$after_kb")" "$(mb "$growth_kb")" "< 100 above" "$(verdict "$(mb "$growth_kb")" 100)")")

# 3. Exports under load, each on a server of its own.
EXPORTS="${EXPORTS:-30}"
FULL_EXPORTS="${FULL_EXPORTS:-10}"
UNREAD="${UNREAD:-20}"
export_run() {  # NAME LABEL FILL ROWS -- export_load.py ARGS...: one server, one load
  local name=$1 label=$2 fill=$3 tasks=$4; shift 5
  bench_start_server "$name" min 'write_timeout = 15'
  /usr/bin/python3 "$ROOT/bench/export_load.py" "$fill" "$DB" "$tasks"
  echo 5 >"/proc/$SERVER_PID/clear_refs"
  local result answered busy failed slowest
  result="$(timeout 900 /usr/bin/python3 "$ROOT/bench/export_load.py" "$1" "$BASE" "${@:2}" | grep '^RESULT')"
  read -r _ answered busy failed slowest <<<"$result"
  local peak_kb
  peak_kb="$(bench_rss_kb "$SERVER_PID" VmHWM)"
  bench_stop_server "$name"
  rows+=("$(printf '%-44s %10s %10s %-12s %s' "$label: $answered sent, $busy busy, $failed failed" "$(mb "$peak_kb")" "" "< 300" "$(verdict "$(mb "$peak_kb")" 300)")")
  rows+=("$(printf '%-44s %10s %10s %-12s %s' "  slowest normal page read, s" "$slowest" "" "< 1" "$(verdict "$slowest" 1)")")
}
if [ "${SKIP_EXPORTS:-0}" != 1 ]; then
  export_run exports "$EXPORTS parallel exports, 65,535 tasks" fill-short 65535 -- parallel "$EXPORTS"
  export_run full "$FULL_EXPORTS parallel exports, every box full" fill-full 65535 -- parallel "$FULL_EXPORTS"
  export_run unread "$UNREAD exports never read" fill-short 65535 -- unread "$UNREAD" 20
fi

echo "== memory, server $(basename "$SERVER")"
printf '%-44s %10s %10s %-12s %s\n' what RSS_MB growth_MB target result
printf '%s\n' "${rows[@]}"
# A row that missed its target fails the run.
for row in "${rows[@]}"; do [[ $row != *" FAIL" ]] || exit 1; done
