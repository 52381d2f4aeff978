"""Shared by the deployment checks: starts the weekly-report binary on a free
port over a fresh SQLite file, and speaks just enough HTTP to drive it."""
import html
import http.client
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.parse

WEEKLY_REPORT = os.environ["WEEKLY_REPORT"]
SOURCE_DIR = os.environ["WR_SOURCE_DIR"]
DEPLOY_DIR = os.path.join(SOURCE_DIR, "deploy")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def port_taken(port):
    """True when something listens on `port` of 127.0.0.1."""
    with socket.socket() as probe:
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            return True
    return False


def wait_for_port(port, process, log_path, limit=30.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise AssertionError(f"server exited with {process.returncode}:\n{read(log_path)}")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.05)
    raise AssertionError(f"server did not listen on {port}:\n{read(log_path)}")


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


class Server:
    """weekly-report on 127.0.0.1 in a temporary folder; `settings` is the
    text of a settings file, `prefix` a command run in front (setpriv),
    `db_url` the database's URL, else `database` the SQLite file (default:
    weekly.sqlite in its folder)."""

    def __init__(self, settings="", port=None, prefix=(), env=None, folder=None, db_url=None, database=None):
        self.dir = folder or tempfile.mkdtemp(prefix="wr-deploy-")
        self.port = port or free_port()
        self.log_path = os.path.join(self.dir, "server.log")
        config = os.path.join(self.dir, "settings.toml")
        with open(config, "w", encoding="utf-8") as f:
            f.write(settings)
        environment = dict(os.environ, TMPDIR=self.dir, WEEKLY_REPORT_LOG_LEVEL="info",
                           WEEKLY_REPORT_PASSWORD_COST="min", WEEKLY_REPORT_INITIAL_PASSWORD="1")
        environment.update(env or {})
        command = [*prefix, WEEKLY_REPORT, "--config", config, "--port", str(self.port), "--bind", "127.0.0.1",
                   "--db-url", db_url or "sqlite:" + (database or os.path.join(self.dir, "weekly.sqlite"))]
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(command, cwd=self.dir, env=environment, stdout=self.log,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        wait_for_port(self.port, self.process, self.log_path)

    def output(self):
        return read(self.log_path)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Visitor:
    """A browser stand-in: keeps the session cookie, reads the form's token
    and page id, submits events."""

    def __init__(self, port, headers=None):
        self.port = port
        self.headers = dict(headers or {})
        self.cookie = ""
        self.page = ""

    def connection(self, timeout=30):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)

    def _headers(self):
        headers = dict(self.headers)
        if self.cookie:
            headers["Cookie"] = "wr_sid=" + self.cookie
        return headers

    def _remember(self, response):
        for name, value in response.getheaders():
            if name.lower() == "set-cookie" and value.startswith("wr_sid="):
                self.cookie = value.split(";", 1)[0][len("wr_sid="):]

    def open(self):
        conn = self.connection()
        conn.request("GET", "/", headers=self._headers())
        response = conn.getresponse()
        self.page = response.read().decode("utf-8")
        self._remember(response)
        conn.close()
        return response.status

    def field(self, name):
        match = re.search(r'name="' + re.escape(name) + r'"[^>]*value="([^"]*)"', self.page)
        if not match:
            match = re.search(r'value="([^"]*)"[^>]*name="' + re.escape(name) + '"', self.page)
        return html.unescape(match.group(1)) if match else ""

    def send_event(self, conn, event, fields):
        """Sends the event's POST on `conn` without waiting for the answer."""
        form = {"_t": self.field("_t"), "_p": self.field("_p"), "_ev": event, **fields}
        body = urllib.parse.urlencode(form)
        headers = {**self._headers(), "Content-Type": "application/x-www-form-urlencoded"}
        conn.request("POST", "/event", body=body, headers=headers)

    def event(self, event, fields):
        """Sends an event of the visitor's page and reads its answer; the status."""
        conn = self.connection()
        self.send_event(conn, event, fields)
        response = conn.getresponse()
        response.read()
        self._remember(response)
        conn.close()
        return response.status

    def log_in(self, name, password="pw"):
        """Registers `name` and logs in; True when the report page shows."""
        self.open()
        self.event("btnreg:click", {"edt1": name, "edt2": password})
        self.open()
        self.event("btn1:click", {"edt1": name, "edt2": password})
        self.open()
        return 'id="grid1"' in self.page
