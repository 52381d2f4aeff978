"""A hostile logged-in user against a weekly-report server with its default
bounds, and one normal user beside it (python3 standard library only; see
hostile_user.sh).

  hostile_user.py BASE DB SECONDS
  hostile_user.py lookalikes BASE     the look-alike row alone (any backend)

Runs each attack for about SECONDS (posts, logins, registrations, failed
logins on another's name, look-alike names, piled-up alerts, request
framing) while a normal user reads the page and posts a task every second.
Prints one row per attack: what it achieved, the bound, and the longest the
normal user waited meanwhile. Exit code 1 when a bound did not hold or the
normal user waited more than a second.
"""
import asyncio
import random
import sqlite3
import sys
import time

from web_client import Client, HttpError

NORMAL_LIMIT = 1.0
TOO_FREQUENT = "操作太频繁，请稍后再试".encode()


def look_alike_spellings(name):
    """The 16 spellings of `name` (lower-case ASCII letters, starting with
    "a") that look alike: letter case, blanks at the ends, full-width forms,
    no-break and ideographic spaces, zero-width characters, a byte order
    mark, a direction override, a Cyrillic "а", private use, a control."""
    full_width = "".join(chr(ord(c) + 0xFEE0) for c in name)
    return [name, name.capitalize(), name.upper(), name + " ", " " + name, full_width, full_width.upper(),
            name + "\u00a0", "\u3000" + name, name[:2] + "\u200b" + name[2:], name[:2] + "\u200d" + name[2:],
            "\ufeff" + name, "\u202e" + name, "\u0430" + name[1:], name + "\ue000", name[:3] + "\x1b" + name[3:]]


class NormalUser:
    """Reads the page and posts a task once a second; keeps its longest wait."""

    def __init__(self, base):
        self.client = Client.for_base(base, timeout=10)
        self.longest = 0.0
        self.errors = 0

    async def run(self, stop):
        await self.client.login("normal-user")
        n = 0
        while not stop.is_set():
            n += 1
            try:
                for took in (await self.client.get_page())[1:], (await self.client.event(
                        "btnpost:click", {"edt1": "normal %d" % n}))[1:]:
                    self.longest = max(self.longest, took[0])
            except HttpError:
                self.errors += 1
            await asyncio.sleep(1.0)

    def take_longest(self):
        longest, self.longest = self.longest, 0.0
        return longest


def count(db, query, *args):
    with sqlite3.connect(db, timeout=30) as connection:
        return connection.execute(query, args).fetchone()[0]


async def flood_posts(base, db, seconds):
    """Four sessions of one account post as fast as they can."""
    clients = [Client.for_base(base) for _ in range(4)]
    await clients[0].login("poster")
    for client in clients[1:]:
        await client.get_page()
        await client.event("btn1:click", {"edt1": "poster", "edt2": "pw"})
        await client.get_page()
    deadline = time.monotonic() + seconds

    async def post(client):
        n = 0
        while time.monotonic() < deadline:
            n += 1
            await client.event("btnpost:click", {"edt1": "flood %d" % n})
    await asyncio.gather(*(post(c) for c in clients))
    stored = count(db, "select count(*) from zhoubao where sfabr = 'poster'")
    return "%.1f posts/s stored (%d in %.0f s)" % (stored / seconds, stored, seconds), stored <= 20 + 2 * seconds + 2


async def many_logins(base, seconds):
    """One account logs in again and again; how many sessions stay logged in."""
    first = Client.for_base(base)
    await first.login("hoarder")
    clients = [first]
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and len(clients) < 200:
        client = Client.for_base(base)
        await client.get_page()
        await client.event("btn1:click", {"edt1": "hoarder", "edt2": "pw"})
        clients.append(client)
    alive = 0
    for client in clients:
        await client.get_page()
        alive += b'id="grid1"' in client.last_body
        await client.close()
    return "%d of %d logins still logged in" % (alive, len(clients)), alive <= 20


async def register_flood(base, db, seconds):
    """Registers accounts from one address as fast as it can."""
    before = count(db, "select count(*) from xs_user")
    deadline = time.monotonic() + seconds

    async def one(worker):
        client = Client.for_base(base, source="127.0.3.1")
        await client.get_page()
        n = 0
        while time.monotonic() < deadline:
            n += 1
            await client.event("btnreg:click", {"edt1": "reg-%d-%d" % (worker, n), "edt2": "pw"})
    await asyncio.gather(*(one(w) for w in range(8)))
    made = count(db, "select count(*) from xs_user") - before
    return "%d accounts from one address in %.0f s" % (made, seconds), made <= 300 + 1


async def lockout(base, seconds):
    """An attacker fails on the owner's name from 10 addresses; the owner's
    browser, which logged in before, then logs in at once."""
    owner = Client.for_base(base)
    await owner.login("owner", "right")
    device = dict(owner.other_cookies)
    deadline = time.monotonic() + seconds
    attempts = 0

    async def attack(index):
        nonlocal attempts
        client = Client.for_base(base, source="127.0.5.%d" % (10 + index))
        await client.get_page()
        while time.monotonic() < deadline:
            await client.event("btn1:click", {"edt1": "OWNER", "edt2": "guess"})
            attempts += 1
    await asyncio.gather(*(attack(i) for i in range(10)))
    results = {}
    for name, cookies in (("with its device cookie", device), ("a new browser", {})):
        browser = Client.for_base(base)
        browser.other_cookies = dict(cookies)
        await browser.get_page()
        start = time.monotonic()
        await browser.event("btn1:click", {"edt1": "owner", "edt2": "right"})
        await browser.get_page()
        results[name] = (b'id="grid1"' in browser.last_body, time.monotonic() - start)
    ok, took = results["with its device cookie"]
    fresh_ok, _ = results["a new browser"]
    text = "%d tries from 10 addresses; the owner's browser %s in %.2f s (a new browser: %s)" % (
        attempts, "logged in" if ok else "was refused", took, "logged in" if fresh_ok else "refused")
    return text, ok and took < NORMAL_LIMIT


async def look_alikes(base, db=None):
    """The 16 spellings of one name: one account, the rest taken or refused."""
    client = Client.for_base(base, source="127.0.6.1")
    await client.get_page()
    outcomes = {"registered": 0, "taken": 0, "refused": 0}
    # A name of this run: a shared database may hold earlier runs' names.
    word = "a" + "".join(random.choice("bcdefghijklmnopqrstuvwxyz") for _ in range(7))
    spellings = look_alike_spellings(word)
    for name in spellings:
        await client.event("btnreg:click", {"edt1": name, "edt2": "pw"})
        await client.get_page()
        body = client.last_body.decode()
        if "成功" in body:
            outcomes["registered"] += 1
        elif "用户名包含无效字符" in body:
            outcomes["refused"] += 1
        else:
            outcomes["taken"] += 1
    accounts = count(db, "select count(*) from xs_user where uname_key = ?", word) if db else 1
    text = "%d spellings: %d registered, %d taken, %d refused" % (
        len(spellings), outcomes["registered"], outcomes["taken"], outcomes["refused"])
    return text, outcomes["registered"] == 1 and accounts == 1


async def pile_alerts(base):
    """An anonymous session clicks 登录 with an empty name and never loads the page."""
    client = Client.for_base(base)
    await client.get_page()
    for _ in range(2000):
        await client.event("btn1:click", {"edt1": ""})
    await client.get_page()
    alerts = client.last_body.count("用户不能为空".encode())
    return "2000 clicks queued %d alerts; the page is %d bytes" % (alerts, len(client.last_body)), alerts <= 16


async def framing(base):
    """Request framing a lenient proxy could misread: all refused and closed."""
    host, port = base.split("//")[1].split(":")
    port = int(port)
    cases = [b"POST /event HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, identity\r\n\r\n",
             b"POST /event HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: xchunked\r\n\r\n",
             b"GET /healthz HTTP/1.1\r\n\r\n",
             b"GET /healthz HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n"]
    smuggled = b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
    statuses = []
    for case in cases:
        reader, writer = await asyncio.open_connection(host, port)
        writer.write(case + smuggled)
        data = await asyncio.wait_for(reader.read(), 5)
        writer.close()
        statuses.append(int(data.split()[1]) if data else 0)
        statuses[-1] = statuses[-1] if data.count(b"HTTP/1.1 ") == 1 else -1
    text = "statuses %s, no second answer" % "/".join(str(s) for s in statuses)
    return text, all(s in (400, 501) for s in statuses)


async def main(base, db, seconds):
    normal = NormalUser(base)
    stop = asyncio.Event()
    normal_task = asyncio.ensure_future(normal.run(stop))
    await asyncio.sleep(2)
    attacks = [
        ("posts of one account", "20 at once, then 2/s", lambda: flood_posts(base, db, seconds)),
        ("logins of one account", "20 sessions", lambda: many_logins(base, seconds)),
        ("registrations of one address", "300 at once, then 60/h", lambda: register_flood(base, db, seconds)),
        ("failed logins on the owner's name", "owner in at once", lambda: lockout(base, seconds)),
        ("look-alike names", "one account", lambda: look_alikes(base, db)),
        ("alerts of a session never shown", "16, the newest", lambda: pile_alerts(base)),
        ("request framing", "400/501, closed", lambda: framing(base)),
    ]
    print("%-36s | %-24s | %-70s | %s" % ("attack", "bound", "achieved", "normal user's longest wait"))
    failed = False
    for name, bound, attack in attacks:
        normal.take_longest()
        try:
            text, held = await attack()
        except (HttpError, OSError, asyncio.TimeoutError) as e:
            text, held = "error: %s" % e, False
        waited = normal.take_longest()
        ok = held and waited <= NORMAL_LIMIT
        failed |= not ok
        print("%-36s | %-24s | %-70s | %.3f s %s" % (name, bound, text, waited, "PASS" if ok else "FAIL"))
    stop.set()
    await normal_task
    if normal.errors:
        print("the normal user got %d errors" % normal.errors)
        failed = True
    return 1 if failed else 0


async def look_alikes_only(base):
    text, held = await look_alikes(base)
    print("%-36s | %-24s | %-70s | %s" % ("look-alike names", "one account", text, "PASS" if held else "FAIL"))
    return 0 if held else 1


if __name__ == "__main__":
    if sys.argv[1] == "lookalikes":
        sys.exit(asyncio.run(look_alikes_only(sys.argv[2])))
    sys.exit(asyncio.run(main(sys.argv[1], sys.argv[2], float(sys.argv[3]))))
