"""Debian's Prometheus scrapes the server's /metrics on loopback: after page
loads, posts and failed logins its query API gives the server's request,
session and refusal counts; /metrics answers no client outside its setting."""
import http.client
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
import deploy_harness as h  # noqa: E402

PROMETHEUS = shutil.which("prometheus")
# One free failure per name: the second wrong password in a row is refused.
SETTINGS = """
[accounts]
login_free_attempts = 1
[web]
trusted_proxies = "127.0.0.1"
"""


@unittest.skipUnless(PROMETHEUS, "needs Debian's prometheus package")
class PrometheusScrapeTest(unittest.TestCase):
    def setUp(self):
        self.server = h.Server(settings=SETTINGS)
        self.dir = tempfile.mkdtemp(prefix="wr-prometheus-")
        self.port = h.free_port()
        config = os.path.join(self.dir, "prometheus.yml")
        with open(config, "w", encoding="utf-8") as f:
            f.write("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                    "scrape_configs:\n  - job_name: weekly-report\n    static_configs:\n"
                    f"      - targets: ['127.0.0.1:{self.server.port}']\n")
        self.log = open(os.path.join(self.dir, "prometheus.log"), "wb")
        self.prometheus = subprocess.Popen(
            [PROMETHEUS, "--config.file=" + config, "--storage.tsdb.path=" + os.path.join(self.dir, "data"),
             f"--web.listen-address=127.0.0.1:{self.port}"],
            stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

    def tearDown(self):
        self.prometheus.terminate()
        try:
            self.prometheus.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.prometheus.kill()
            self.prometheus.wait()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)
        self.server.stop()

    def query(self, expression):
        """The value of an instant query, or None while there is none."""
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            conn.request("GET", "/api/v1/query?" + urllib.parse.urlencode({"query": expression}))
            answer = json.loads(conn.getresponse().read())
        except (OSError, ValueError):
            return None
        finally:
            conn.close()
        result = answer.get("data", {}).get("result", [])
        return float(result[0]["value"][1]) if result else None

    def wait_for(self, expression, expected, limit=30.0):
        deadline = time.monotonic() + limit
        value = None
        while time.monotonic() < deadline:
            value = self.query(expression)
            if value == expected:
                return
            time.sleep(0.5)
        self.fail(f"{expression} is {value}, not {expected}\n{h.read(self.log.name)}")

    def drive(self):
        """A user who registers, logs in and posts twice, and a visitor who
        fails to log in twice; the page loads of each status, counted here."""
        pages = 0
        user = h.Visitor(self.server.port)
        self.assertEqual(user.open(), 200)
        self.assertEqual(user.event("btnreg:click", {"edt1": "scraped", "edt2": "pw"}), 303)
        self.assertEqual(user.open(), 200)
        self.assertEqual(user.event("btn1:click", {"edt1": "scraped", "edt2": "pw"}), 303)
        self.assertEqual(user.open(), 200)
        self.assertIn('id="grid1"', user.page)
        for task in ("first task", "second task"):
            self.assertEqual(user.event("btnpost:click", {"edt1": task}), 303)
            self.assertEqual(user.open(), 200)
        pages += 5
        stranger = h.Visitor(self.server.port)
        self.assertEqual(stranger.open(), 200)
        for _ in range(2):
            self.assertEqual(stranger.event("btn1:click", {"edt1": "scraped", "edt2": "wrong"}), 303)
            self.assertEqual(stranger.open(), 200)
        pages += 3
        return pages, 6

    def test_the_query_api_gives_the_counts_of_the_requests_sessions_and_refusals(self):
        pages, events = self.drive()
        job = '{job="weekly-report"}'
        self.wait_for("up" + job, 1)
        self.wait_for('weekly_report_http_requests_total{route="page",code="200"}', pages)
        self.wait_for('weekly_report_http_requests_total{route="event",code="303"}', events)
        self.wait_for('weekly_report_http_request_duration_seconds_count{route="page"}', pages)
        self.wait_for('weekly_report_sessions{state="logged_in"}', 1)
        self.wait_for('weekly_report_sessions{state="anonymous"}', 1)
        self.wait_for("weekly_report_login_failures_total", 1)
        self.wait_for("weekly_report_login_throttled_total", 1)
        self.wait_for('weekly_report_requests_refused_total{reason="workers_full"}', 0)
        self.assertGreater(self.query("weekly_report_database_leases_total"), 0)
        self.assertGreater(self.query("weekly_report_resident_memory_bytes"), 1e6)

    def test_a_client_outside_the_setting_gets_403(self):
        for forwarded, status in (("127.0.0.1", 200), ("198.51.100.7", 403)):
            conn = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=10)
            conn.request("GET", "/metrics", headers={"X-Forwarded-For": forwarded})
            response = conn.getresponse()
            body = response.read().decode()
            conn.close()
            self.assertEqual(response.status, status, forwarded)
            self.assertEqual("weekly_report_" in body, status == 200, forwarded)
            self.assertIsNone(response.getheader("Set-Cookie"))


if __name__ == "__main__":
    unittest.main()
