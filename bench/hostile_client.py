"""Hostile clients against a weekly-report server, and one normal user among
them (python3 standard library only; see hostile.sh).

  hostile_client.py BASE IDLE SLOW LIMIT_S

IDLE connections that send nothing and SLOW clients that send a request one
byte a second are opened (and opened again whenever the server drops one);
then a normal user loads the login page, registers, logs in and posts a
task. Each of that user's requests is timed; a row passes when it gets the
expected answer within LIMIT_S seconds. Exit code 1 when a row fails. The
whole run is bounded: the hostile clients stop when the user is done, at the
latest after 90 s.
"""
import asyncio
import sys
import time
import urllib.parse

from web_client import Client, HttpError

SETTLE_SECONDS = 3.0   # hostile clients in place before the user starts
HARD_LIMIT = 90.0      # the hostile clients never run longer than this
USER_TIMEOUT = 5.0     # a request of the user that takes longer is given up


def source_address(index):
    """The hostile clients come from many loopback addresses, as many clients
    of a network would; the normal user comes from 127.0.0.1."""
    return ("127.0.%d.%d" % (1 + index // 200, 2 + index % 200), 0)


async def idle_connection(host, port, stop, index):
    """Connects and sends nothing; connects again when the server hangs up."""
    while not stop.is_set():
        try:
            reader, writer = await asyncio.open_connection(host, port, local_addr=source_address(index))
        except OSError:
            await asyncio.sleep(0.5)
            continue
        try:
            read = asyncio.ensure_future(reader.read(1))
            waiter = asyncio.ensure_future(stop.wait())
            await asyncio.wait({read, waiter}, return_when=asyncio.FIRST_COMPLETED)
            read.cancel()
            waiter.cancel()
        finally:
            writer.close()


async def slow_client(host, port, stop, index):
    """Sends a request one byte a second, as long as the run lasts."""
    request = ("GET / HTTP/1.1\r\nHost: %s:%d\r\nUser-Agent: slow-%d\r\n" % (host, port, index)
               + "".join("X-Pad-%d: %s\r\n" % (i, "p" * 40) for i in range(40)) + "\r\n").encode()
    while not stop.is_set():
        try:
            reader, writer = await asyncio.open_connection(host, port, local_addr=source_address(10000 + index))
        except OSError:
            await asyncio.sleep(0.5)
            continue
        try:
            for i in range(len(request)):
                if stop.is_set():
                    break
                writer.write(request[i:i + 1])
                await writer.drain()
                try:
                    # A server that hangs up ends this attempt early.
                    if await asyncio.wait_for(reader.read(1), 1.0) == b"":
                        break
                except asyncio.TimeoutError:
                    pass
        except (ConnectionError, OSError):
            await asyncio.sleep(0.2)
        finally:
            writer.close()


async def normal_user(base, limit):
    """The user's steps; a list of (step, request, status, seconds, ok)."""
    client = Client.for_base(base, timeout=USER_TIMEOUT)
    user = "normal%d" % (int(time.time()) % 100000)
    project = "hostile bench task %d" % time.time_ns()
    steps = [
        ("login page", "GET /", lambda: client.get_page(), 200, None),
        ("register", "POST /event btnreg", lambda: client.event("btnreg:click", {"edt1": user, "edt2": "pw"}), 303, None),
        ("login page again", "GET /", lambda: client.get_page(), 200, None),
        ("log in", "POST /event btn1", lambda: client.event("btn1:click", {"edt1": user, "edt2": "pw"}), 303, None),
        ("report page", "GET /", lambda: client.get_page(), 200, b'id="grid1"'),
        ("post a task", "POST /event btnpost", lambda: client.event("btnpost:click", {"edt1": project}), 303, None),
        ("report page", "GET /", lambda: client.get_page(), 200, project.encode()),
    ]
    rows = []
    for name, what, action, expected, must_contain in steps:
        start = time.monotonic()
        try:
            status, seconds = await action()
        except HttpError as e:
            rows.append((name, what, str(e), time.monotonic() - start, False))
            continue
        ok = status == expected and seconds <= limit
        if ok and must_contain is not None and must_contain not in client.last_body:
            ok = False
            status = "%d, content missing" % status
        rows.append((name, what, status, seconds, ok))
    await client.close()
    return rows


async def main(base, idle, slow, limit):
    url = urllib.parse.urlsplit(base)
    stop = asyncio.Event()
    hostile = [asyncio.ensure_future(idle_connection(url.hostname, url.port, stop, i)) for i in range(idle)]
    hostile += [asyncio.ensure_future(slow_client(url.hostname, url.port, stop, i)) for i in range(slow)]
    await asyncio.sleep(SETTLE_SECONDS)
    try:
        rows = await asyncio.wait_for(normal_user(base, limit), HARD_LIMIT - SETTLE_SECONDS)
    except asyncio.TimeoutError:
        rows = [("normal user", "all steps", "not done within %.0f s" % HARD_LIMIT, HARD_LIMIT, False)]
    stop.set()
    if hostile:
        await asyncio.wait(hostile, timeout=5)
    for task in hostile:
        task.cancel()

    print("%-18s %-22s %-28s %9s  %s" % ("step", "request", "answer", "ms", "result"))
    failed = 0
    for name, what, status, seconds, ok in rows:
        failed += not ok
        print("%-18s %-22s %-28s %9.1f  %s" % (name, what, status, seconds * 1000, "PASS" if ok else "FAIL"))
    print("%d of %d requests answered within %.1f s with %d idle and %d slow clients" % (
        len(rows) - failed, len(rows), limit, idle, slow))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(asyncio.run(main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]))))
