#!/usr/bin/python3
"""Exports under load against a running server, for bench/memory.sh.

  export_load.py fill-short DB ROWS     ROWS short report rows into the SQLite file DB
  export_load.py fill-full DB ROWS      ROWS rows with every box filled to its limit
  export_load.py parallel BASE N        N logged-in sessions export at once and read
                                        their workbooks; a normal user reads the page
                                        every 100 ms meanwhile
  export_load.py unread BASE N SECONDS  N sessions ask for an export and never read
                                        the answer, for SECONDS; the normal user too

Prints "RESULT answered busy failed slowest_normal_s" for the load runs.
"""
import asyncio
import os
import random
import sqlite3
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_client import COOKIE, Client  # noqa: E402

# The entry boxes' bounds (pages/field_limits.h).
MAX_PROJECT, MAX_HANDLING, MAX_PLAN, MAX_TIME, MAX_OTHER = 200, 2000, 2000, 32, 256
CJK = [chr(c) for c in range(0x4E00, 0x4E00 + 2000)]


def fill_short(db, rows):
    here = os.path.dirname(os.path.abspath(__file__))
    sql = subprocess.run([sys.executable, os.path.join(here, "report_rows.py"), "sql", "1", str(rows)],
                         check=True, capture_output=True, text=True).stdout
    con = sqlite3.connect(db)
    con.executescript("BEGIN;" + sql + "COMMIT;")
    con.close()


def full_text(rng, length):
    return "".join(rng.choice(CJK) for _ in range(length))


def fill_full(db, rows):
    rng = random.Random(7)
    con = sqlite3.connect(db)
    # A few thousand distinct texts per box, taken in turn: each row differs,
    # and generating 65,535 x 4,500 random characters stays quick.
    pool = [(full_text(rng, MAX_PROJECT), full_text(rng, MAX_HANDLING), full_text(rng, MAX_PLAN)) for _ in range(997)]
    with con:
        for i in range(rows):
            project, handling, plan = pool[i % len(pool)]
            tag = "%07d" % i
            con.execute("INSERT INTO zhoubao (sdate, sfabr, xiangmmc, jiesr, chulfs, houxjh, haos, wentigl, sfgd, sfwc) "
                        "VALUES ('2024-01-05 10:30:00', ?, ?, ?, ?, ?, ?, ?, 1, 1)",
                        ("u" * 57 + tag, tag + project[7:], "j" * 57 + tag, tag + handling[7:], tag + plan[7:],
                         tag + "9" * (MAX_TIME - 7), tag + "x" * (MAX_OTHER - 7)))
    con.close()


async def normal_user(base, stop):
    """A logged-in user reading the page every 100 ms; the slowest answer."""
    client = Client.for_base(base, timeout=60)
    await client.login("normal-user")
    slowest = 0.0
    while not stop.is_set():
        _, seconds = await client.get_page()
        slowest = max(slowest, seconds)
        await asyncio.sleep(0.1)
    await client.close()
    return slowest


async def export_once(client):
    form = {"_t": client.token, "_p": client.page_id, "_ev": "btn1:click"}
    status, headers, body, _ = await client.request("POST", "/event", urllib.parse.urlencode(form).encode())
    if status == 200 and body[:4] == b"\xd0\xcf\x11\xe0":
        return "answered"
    await client.get_page()
    text = client.last_body.decode("utf-8", "replace")
    return "busy" if "导出繁忙" in text else "failed"


async def logged_in(base, n):
    clients = []
    for i in range(n):
        c = Client.for_base(base, timeout=600)
        await c.login("exporter%d" % i)
        clients.append(c)
    return clients


async def parallel(base, n):
    clients = await logged_in(base, n)
    stop = asyncio.Event()
    watcher = asyncio.create_task(normal_user(base, stop))
    await asyncio.sleep(0.3)
    outcomes = await asyncio.gather(*(export_once(c) for c in clients))
    stop.set()
    slowest = await watcher
    for c in clients:
        await c.close()
    print("RESULT %d %d %d %.3f" % (outcomes.count("answered"), outcomes.count("busy"), outcomes.count("failed"),
                                    slowest))


async def unread(base, n, seconds):
    clients = await logged_in(base, n)
    stop = asyncio.Event()
    watcher = asyncio.create_task(normal_user(base, stop))
    writers = []
    for c in clients:
        host, port = base.split("//")[1].split(":")
        reader, writer = await asyncio.open_connection(host, int(port))
        body = urllib.parse.urlencode({"_t": c.token, "_p": c.page_id, "_ev": "btn1:click"}).encode()
        writer.write(("POST /event HTTP/1.1\r\nHost: %s\r\nCookie: %s\r\nContent-Type: application/x-www-form-urlencoded"
                      "\r\nContent-Length: %d\r\n\r\n" % (host, COOKIE + "=" + c.cookie, len(body))).encode() + body)
        await writer.drain()
        # One byte taken, then nothing more: the answer waits on the server.
        await reader.read(1)
        writers.append(writer)
    await asyncio.sleep(seconds)
    stop.set()
    slowest = await watcher
    for w in writers:
        w.close()
    for c in clients:
        await c.close()
    print("RESULT %d 0 0 %.3f" % (n, slowest))


def main(argv):
    what = argv[1]
    if what == "fill-short":
        fill_short(argv[2], int(argv[3]))
    elif what == "fill-full":
        fill_full(argv[2], int(argv[3]))
    elif what == "parallel":
        asyncio.run(parallel(argv[2], int(argv[3])))
    elif what == "unread":
        asyncio.run(unread(argv[2], int(argv[3]), float(argv[4])))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
