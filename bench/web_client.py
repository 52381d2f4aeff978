"""A small HTTP/1.1 client of the weekly-report pages for the load benches
(python3 standard library only): one keep-alive connection per session, the
session cookie, the form's request token and page id, every request timed
and bounded by a time-out.

Used as a module by the bench scripts, and from the shell:
  web_client.py login BASE USER...        prints one "wr_sid" cookie per user
  web_client.py cookies BASE PARALLEL USER...
                                          logs in PARALLEL at a time; prints
                                          each user's whole Cookie header
                                          (session, routing, resume token)
BASE may be https://...: the certificate is checked against WR_CA_FILE.
  web_client.py mixed BASE DB SECONDS N   the mixed run of web_load.sh
"""
import asyncio
import os
import re
import ssl
import sqlite3
import sys
import time
import urllib.parse

TOKEN_RE = re.compile(rb'name="_t" value="([0-9a-f]*)"')
PAGE_RE = re.compile(rb'name="_p" value="([0-9]*)"')
COOKIE = "wr_sid"


class HttpError(Exception):
    pass


class Client:
    """One browser: a keep-alive connection, its cookie, the form fields."""

    def __init__(self, host, port, timeout=10.0, source=None, tls=None):
        self.host, self.port, self.timeout = host, port, timeout
        self.source = source  # the local address to connect from
        self.tls = tls  # an ssl.SSLContext for https, None for plain HTTP
        self.reader = self.writer = None
        self.cookie = ""
        self.other_cookies = {}  # every other cookie the server gave
        self.token = ""
        self.page_id = ""
        self.last_body = b""

    @classmethod
    def for_base(cls, base, timeout=10.0, source=None):
        url = urllib.parse.urlsplit(base)
        tls = ssl.create_default_context(cafile=os.environ.get("WR_CA_FILE")) if url.scheme == "https" else None
        return cls(url.hostname, url.port or (443 if tls else 80), timeout, source, tls)

    async def close(self):
        if self.writer:
            self.writer.close()
            try:
                await self.writer.wait_closed()
            except (OSError, ConnectionError):
                pass
        self.reader = self.writer = None

    async def _connect(self):
        local = (self.source, 0) if self.source else None
        self.reader, self.writer = await asyncio.open_connection(self.host, self.port, local_addr=local,
                                                                 ssl=self.tls)

    async def request(self, method, path, body=b""):
        """Sends one request; (status, headers, body, seconds). One retry on a
        connection the server had closed between requests."""
        for attempt in (0, 1):
            if self.writer is None:
                await self._connect()
            start = time.monotonic()
            try:
                return await asyncio.wait_for(self._exchange(method, path, body, start), self.timeout)
            except (ConnectionError, asyncio.IncompleteReadError) as e:
                await self.close()
                if attempt:
                    raise HttpError("connection lost: %s" % e) from None
            except asyncio.TimeoutError:
                await self.close()
                raise HttpError("no answer within %.0f s" % self.timeout) from None

    async def _exchange(self, method, path, body, start):
        lines = ["%s %s HTTP/1.1" % (method, path), "Host: %s:%d" % (self.host, self.port),
                 "User-Agent: wr-bench"]
        cookies = ["%s=%s" % (name, value) for name, value in self.other_cookies.items()]
        if self.cookie:
            cookies.insert(0, "%s=%s" % (COOKIE, self.cookie))
        if cookies:
            lines.append("Cookie: " + "; ".join(cookies))
        if method == "POST":
            lines.append("Content-Type: application/x-www-form-urlencoded")
            lines.append("Content-Length: %d" % len(body))
        self.writer.write(("\r\n".join(lines) + "\r\n\r\n").encode() + body)
        await self.writer.drain()
        status_line = await self.reader.readuntil(b"\r\n")
        status = int(status_line.split()[1])
        headers = {}
        while True:
            line = await self.reader.readuntil(b"\r\n")
            if line == b"\r\n":
                break
            name, _, value = line.decode("latin-1").partition(":")
            name, value = name.strip().lower(), value.strip()
            if name == "set-cookie" and value.startswith(COOKIE + "="):
                self.cookie = value[len(COOKIE) + 1:].split(";")[0]
            elif name == "set-cookie" and "=" in value:
                cookie_name, _, rest = value.partition("=")
                self.other_cookies[cookie_name] = rest.split(";")[0]
            headers[name] = value
        if headers.get("transfer-encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int((await self.reader.readuntil(b"\r\n")).split(b";")[0], 16)
                chunk = await self.reader.readexactly(size + 2)
                if size == 0:
                    break
                data += chunk[:-2]
        else:
            data = await self.reader.readexactly(int(headers.get("content-length", "0")))
        if headers.get("connection", "").lower() == "close":
            await self.close()
        return status, headers, data, time.monotonic() - start

    async def get_page(self):
        """GET / and take the form's token and page id; (status, seconds)."""
        status, _, body, seconds = await self.request("GET", "/")
        self.last_body = body
        token, page = TOKEN_RE.search(body), PAGE_RE.search(body)
        if token:
            self.token = token.group(1).decode()
        if page:
            self.page_id = page.group(1).decode()
        return status, seconds

    async def event(self, event, fields=None):
        """POSTs the page's form with `event`; (status, seconds)."""
        form = {"_t": self.token, "_p": self.page_id, "_ev": event}
        form.update(fields or {})
        status, _, _, seconds = await self.request("POST", "/event", urllib.parse.urlencode(form).encode())
        return status, seconds

    async def login(self, user, password="pw"):
        """Registers `user` and logs in; raises HttpError unless the report
        page is reached."""
        await self.get_page()
        await self.event("btnreg:click", {"edt1": user, "edt2": password})
        await self.get_page()
        await self.event("btn1:click", {"edt1": user, "edt2": password})
        await self.get_page()
        if b'id="grid1"' not in self.last_body:
            raise HttpError("login of %s did not reach the report page" % user)


    def cookie_header(self):
        """Every cookie the server gave, as a Cookie header's value."""
        cookies = ["%s=%s" % (COOKIE, self.cookie)] if self.cookie else []
        return "; ".join(cookies + ["%s=%s" % item for item in self.other_cookies.items()])


async def login_many(base, users, parallel=20):
    """Logged-in clients, one per user, `parallel` logins at a time."""
    gate = asyncio.Semaphore(parallel)

    async def one(user):
        async with gate:
            client = Client.for_base(base, timeout=30)
            await client.login(user)
            return client

    return await asyncio.gather(*(one(u) for u in users))


def percentile(values, p):
    if not values:
        return float("nan")
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100.0 * (len(values) - 1))))]


async def mixed_run(base, db_path, seconds, sessions):
    """`sessions` logged-in keep-alive sessions for `seconds`: each reads the
    page, posts a task now and then and pages through the grid. Prints the
    figures, then checks that every post the server acknowledged (303) is in
    the table. Returns the exit code."""
    clients = await login_many(base, ["mix%d" % i for i in range(sessions)])
    latencies, errors, acked = [], [], []
    counts = {"get": 0, "post": 0, "page": 0}
    by_kind = {"get": [], "post": [], "page": []}
    deadline = time.monotonic() + seconds

    async def session(index, client):
        step = 0
        while time.monotonic() < deadline:
            step += 1
            try:
                if step % 5 == 0:
                    name = "mix-%d-%d" % (index, step)
                    status, took = await client.event("btnpost:click", {"edt1": name})
                    kind = "post"
                    if status == 303:
                        acked.append(name)
                elif step % 5 in (2, 4):
                    status, took = await client.event("grid1:page:%d" % (step % 7))
                    kind = "page"
                else:
                    status, took = await client.get_page()
                    kind = "get"
                    if status == 200 and b'id="grid1"' not in client.last_body:
                        errors.append("session %d: not on the report page" % index)
                expected = 200 if kind == "get" else 303
                if status != expected:
                    errors.append("session %d: %s answered %d" % (index, kind, status))
                counts[kind] += 1
                latencies.append(took)
                by_kind[kind].append(took)
            except HttpError as e:
                errors.append("session %d: %s" % (index, e))
                await asyncio.sleep(0.1)

    started = time.monotonic()
    await asyncio.gather(*(session(i, c) for i, c in enumerate(clients)))
    elapsed = time.monotonic() - started
    for client in clients:
        await client.close()

    db = sqlite3.connect(db_path, timeout=30)
    stored = {row[0] for row in db.execute("select xiangmmc from zhoubao where xiangmmc like 'mix-%'")}
    missing = [name for name in acked if name not in stored]
    print("%-26s %10s %9s %9s %9s %8s %8s" % ("mixed run", "requests", "req/s", "p50_ms", "p99_ms", "errors", "missing"))
    print("%-26s %10d %9.0f %9.1f %9.1f %8d %8d" % (
        "%d sessions, %.0f s" % (sessions, elapsed), len(latencies), len(latencies) / elapsed,
        percentile(latencies, 50) * 1000, percentile(latencies, 99) * 1000, len(errors), len(missing)))
    print("  gets %d, posts %d (acknowledged %d, in the table %d), page moves %d" % (
        counts["get"], counts["post"], len(acked), len(stored), counts["page"]))
    print("  p50/p99 ms: gets %.1f/%.1f, posts %.1f/%.1f, page moves %.1f/%.1f" % tuple(
        percentile(by_kind[k], p) * 1000 for k in ("get", "post", "page") for p in (50, 99)))
    for line in errors[:10]:
        print("  error:", line)
    for name in missing[:10]:
        print("  acknowledged but not stored:", name)
    return 1 if missing else 0


def main(argv):
    if len(argv) >= 3 and argv[1] == "login":
        async def cookies():
            clients = await login_many(argv[2], argv[3:])
            for client in clients:
                await client.close()
            return [client.cookie for client in clients]
        for cookie in asyncio.run(cookies()):
            print(cookie)
        return 0
    if len(argv) >= 4 and argv[1] == "cookies":
        async def headers():
            clients = await login_many(argv[2], argv[4:], int(argv[3]))
            for client in clients:
                await client.close()
            return [client.cookie_header() for client in clients]
        for header in asyncio.run(headers()):
            print(header)
        return 0
    if len(argv) == 6 and argv[1] == "mixed":
        return asyncio.run(mixed_run(argv[2], argv[3], float(argv[4]), int(argv[5])))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
