#!/usr/bin/env bash
# Memory of the server, loopback only, on SQLite; two servers started here:
#  1. peak resident memory while LOGINS wrong-password logins run in parallel
#     at the interactive password cost (argon2id; one account registered
#     first); target below 400 MB;
#  2. resident memory after GETS cookie-less GETs of the login page (each one
#     a new session), against the idle server; target less
#     than 100 MB above it (python3 asyncio client, keep-alive).
# Prints the figures as a table; exit code 1 when a target is missed.
#
#   bash bench/memory.sh [SERVER_BINARY]   (default build/weekly-report)
# Environment: LOGINS (64), GETS (100000), CONNECTIONS (50).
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
status=0
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { exit !(v < t) }' && echo PASS || { status=1; echo FAIL; }; }

# 1. Parallel wrong-password logins at the interactive cost.
bench_start_server logins interactive
timeout 120 /usr/bin/python3 -c '
import asyncio, sys
sys.path.insert(0, sys.argv[1])
from web_client import Client
async def register(base):
    c = Client.for_base(base, timeout=60)
    await c.get_page()
    status, _ = await c.event("btnreg:click", {"edt1": "memory", "edt2": "right"})
    await c.close()
    if status != 303: sys.exit("registration failed: %d" % status)
asyncio.run(register(sys.argv[2]))
' "$ROOT/bench" "$BASE"
idle_kb="$(bench_rss_kb "$SERVER_PID")"
# From here VmHWM is the peak of the logins alone.
echo 5 >"/proc/$SERVER_PID/clear_refs"
timeout 300 /usr/bin/python3 -c '
import asyncio, sys, time
sys.path.insert(0, sys.argv[1])
from web_client import Client
async def main(base, n):
    clients = [Client.for_base(base, timeout=240) for _ in range(n)]
    await asyncio.gather(*(c.get_page() for c in clients))
    start = time.monotonic()
    answers = await asyncio.gather(*(c.event("btn1:click", {"edt1": "memory", "edt2": "wrong"}) for c in clients))
    for c in clients: await c.close()
    bad = [s for s, _ in answers if s != 303]
    print("%d wrong-password logins in %.2f s, %d not answered 303" % (n, time.monotonic() - start, len(bad)))
asyncio.run(main(sys.argv[2], int(sys.argv[3])))
' "$ROOT/bench" "$BASE" "$LOGINS"
peak_kb="$(bench_rss_kb "$SERVER_PID" VmHWM)"
bench_stop_server logins
rows+=("$(printf '%-44s %10s %10s %-12s %s' "idle, one account registered" "$(mb "$idle_kb")" "" "" "")")
rows+=("$(printf '%-44s %10s %10s %-12s %s' "peak during $LOGINS parallel wrong-password logins" "$(mb "$peak_kb")" "" "< 400" "$(verdict "$(mb "$peak_kb")" 400)")")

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

echo "== memory, server $(basename "$SERVER")"
printf '%-44s %10s %10s %-12s %s\n' what RSS_MB growth_MB target result
printf '%s\n' "${rows[@]}"
exit "$status"
