"""A signed-in session survives a change of process: two server processes on
one database file stand for a process that is gone and the one the browser
lands on. The resume token brings the browser back to a fresh report page of
its own account without a login; a forged or stolen-and-ended token is
refused; a logout on either process ends the token on both; the database
holds the token's hash only."""
import hashlib
import http.client
import os
import re
import secrets
import shutil
import sqlite3
import sys
import tempfile
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
import deploy_harness as h  # noqa: E402


class Browser:
    """Keeps every cookie it is given, as a browser does."""

    def __init__(self, port):
        self.port = port
        self.cookies = {}
        self.text = ""

    def request(self, method, path, body=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        headers = {}
        if self.cookies:
            headers["Cookie"] = "; ".join(f"{k}={v}" for k, v in self.cookies.items())
        if body is not None:
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        conn.request(method, path, body=body, headers=headers)
        response = conn.getresponse()
        text = response.read().decode("utf-8")
        for name, value in response.getheaders():
            if name.lower() != "set-cookie":
                continue
            key, _, rest = value.partition("=")
            content = rest.split(";", 1)[0]
            if "Max-Age=0" in value:
                self.cookies.pop(key, None)
            else:
                self.cookies[key] = content
        conn.close()
        return response.status, text

    def page(self):
        status, self.text = self.request("GET", "/")
        assert status == 200, status
        return self.text

    def on_report_page(self):
        return 'id="grid1"' in self.text

    def event(self, name, **fields):
        token = re.search(r'name="_t" value="([^"]*)"', self.text).group(1)
        page = re.search(r'name="_p" value="([^"]*)"', self.text).group(1)
        body = urllib.parse.urlencode({"_t": token, "_p": page, "_ev": name, **fields})
        status, _ = self.request("POST", "/event", body)
        assert status in (200, 303), status
        return self.page()


class ResumeTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="wr-resume-")
        # Both on the one SQLite file of the folder.
        os.makedirs(os.path.join(self.folder, "a"))
        os.makedirs(os.path.join(self.folder, "b"))
        self.first = h.Server(folder=os.path.join(self.folder, "a"))
        self.second = None

    def tearDown(self):
        for server in (self.first, self.second):
            if server:
                server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def start_second(self):
        # The same database file as the first: a second process of one site.
        self.second = h.Server(folder=os.path.join(self.folder, "b"), database=self.database())
        return self.second

    def database(self):
        return os.path.join(self.folder, "a", "weekly.sqlite")

    def signed_in(self, name="alice"):
        browser = Browser(self.first.port)
        browser.page()
        browser.event("btnreg:click", edt1=name, edt2="pw")
        browser.event("btn1:click", edt1=name, edt2="pw")
        self.assertTrue(browser.on_report_page(), browser.text[:300])
        self.assertRegex(browser.cookies.get("wr_resume", ""), r"^[0-9a-f]{64}$")
        return browser

    def test_a_browser_whose_process_is_gone_lands_on_its_report_page(self):
        browser = self.signed_in("alice")
        old_session = browser.cookies["wr_sid"]
        browser.port = self.start_second().port
        browser.page()
        self.assertTrue(browser.on_report_page(), browser.text[:300])
        self.assertIn(">alice<", browser.text)
        self.assertNotEqual(browser.cookies["wr_sid"], old_session)
        # It goes on as a signed-in session: an event works.
        browser.event("btn2:click")
        self.assertTrue(browser.on_report_page())

    def test_the_database_keeps_the_hash_of_a_token_only(self):
        token = self.signed_in().cookies["wr_resume"]
        with sqlite3.connect(self.database()) as db:
            rows = db.execute("SELECT token_hash, uname FROM resume_token").fetchall()
        self.assertEqual(rows, [(hashlib.sha256(token.encode()).hexdigest(), "alice")])

    def test_a_forged_or_ended_token_is_refused(self):
        second = self.start_second()
        ended = self.signed_in("bob")
        ended_token = ended.cookies["wr_resume"]
        ended.event("lnk6:click")  # logout on the first process
        cases = [
            ("forged", secrets.token_hex(32)),
            ("malformed", "x' OR '1'='1"),
            ("ended by a logout", ended_token),
        ]
        for label, token in cases:
            with self.subTest(label):
                thief = Browser(second.port)
                thief.cookies["wr_resume"] = token
                thief.page()
                self.assertFalse(thief.on_report_page())
                self.assertIn('id="btn1"', thief.text)  # the login page
                self.assertNotIn("wr_resume", thief.cookies, "the dead token's cookie is cleared")

    def test_a_logout_on_the_other_process_ends_the_token_everywhere(self):
        browser = self.signed_in("carol")
        token = browser.cookies["wr_resume"]
        browser.port = self.start_second().port
        browser.page()
        self.assertTrue(browser.on_report_page())
        browser.event("lnk6:click")
        self.assertNotIn("wr_resume", browser.cookies)
        stolen = Browser(self.first.port)
        stolen.cookies["wr_resume"] = token
        stolen.page()
        self.assertFalse(stolen.on_report_page())


if __name__ == "__main__":
    unittest.main()
