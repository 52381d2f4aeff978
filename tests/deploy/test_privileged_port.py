"""The server serves on port 86 as an unprivileged user that holds only
CAP_NET_BIND_SERVICE, the way the systemd unit runs it."""
import http.client
import os
import shutil
import stat
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import deploy_harness as h  # noqa: E402

PORT = 86
CAP_NET_BIND_SERVICE = 10
SETPRIV = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--inh-caps=-all,+net_bind_service",
           "--ambient-caps=-all,+net_bind_service", "--bounding-set=-all,+net_bind_service", "--no-new-privs"]


def capabilities(pid):
    caps = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("Cap"):
                name, value = line.split(":")
                caps[name] = int(value.strip(), 16)
    return caps


@unittest.skipUnless(os.geteuid() == 0, "needs root to switch to the unprivileged user")
class PrivilegedPortTest(unittest.TestCase):
    def setUp(self):
        if h.port_taken(PORT):
            self.skipTest(f"port {PORT} is taken on 127.0.0.1")
        # A folder the unprivileged user can write (its database and exports).
        self.dir = tempfile.mkdtemp(prefix="wr-port86-")
        os.chmod(self.dir, stat.S_IRWXU | stat.S_IRWXG | stat.S_IRWXO)
        self.server = None

    def tearDown(self):
        if self.server:
            self.server.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_serves_on_port_86_holding_only_net_bind_service(self):
        self.server = h.Server(port=PORT, prefix=SETPRIV, folder=self.dir)
        conn = http.client.HTTPConnection("127.0.0.1", PORT, timeout=30)
        conn.request("GET", "/")
        response = conn.getresponse()
        body = response.read().decode("utf-8")
        self.assertEqual(response.status, 200, self.server.output())
        self.assertIn("wr_sid=", response.getheader("Set-Cookie"))
        self.assertIn("edt1", body)
        pid = self.server.process.pid
        self.assertNotEqual(os.stat(f"/proc/{pid}").st_uid, 0)
        caps = capabilities(pid)
        only = 1 << CAP_NET_BIND_SERVICE
        self.assertEqual(caps["CapEff"], only)
        self.assertEqual(caps["CapPrm"], only)
        self.assertEqual(caps["CapBnd"], only)
        # The database was made by that user.
        self.assertNotEqual(os.stat(os.path.join(self.dir, "weekly.sqlite")).st_uid, 0)

    def test_without_the_capability_port_86_is_refused(self):
        no_caps = [a for a in SETPRIV if "caps" not in a and "bounding" not in a] + ["--inh-caps=-all",
                                                                                   "--bounding-set=-all"]
        with self.assertRaises(AssertionError) as failure:
            self.server = h.Server(port=PORT, prefix=no_caps, folder=self.dir)
        self.assertIn("Cannot listen on 127.0.0.1:86", str(failure.exception))


if __name__ == "__main__":
    unittest.main()
