"""SIGTERM drains the real server: a request under way when the signal comes
is answered, new connections are not taken, and the process exits 0 within
the drain bound."""
import os
import select
import signal
import socket
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import deploy_harness as h  # noqa: E402


class DrainTest(unittest.TestCase):
    def setUp(self):
        # "moderate" hashing makes a login take a good part of a second: a
        # request that is still running when the signal arrives.
        self.server = h.Server("[web]\ndrain_timeout = 20\n", env={"WEEKLY_REPORT_PASSWORD_COST": "moderate"})

    def tearDown(self):
        self.server.stop()

    def test_sigterm_lets_the_request_under_way_finish_then_exits_0(self):
        visitor = h.Visitor(self.server.port)
        self.assertEqual(visitor.open(), 200)
        conn = visitor.connection(timeout=60)
        visitor.send_event(conn, "btn1:click", {"edt1": "nobody", "edt2": "wrong"})
        time.sleep(0.2)  # the request reaches its worker; the hashing takes longer
        # Still under way: no byte of the answer yet.
        self.assertEqual(select.select([conn.sock], [], [], 0)[0], [])
        self.server.process.send_signal(signal.SIGTERM)
        response = conn.getresponse()
        response.read()
        conn.close()
        self.assertEqual(response.status, 303, self.server.output())
        self.assertEqual(self.server.process.wait(timeout=30), 0, self.server.output())
        log = self.server.output()
        self.assertIn("stopping", log)
        self.assertIn("stopped", log)
        with self.assertRaises(OSError):
            socket.create_connection(("127.0.0.1", self.server.port), timeout=2).close()

    def test_an_idle_server_stops_at_once(self):
        visitor = h.Visitor(self.server.port)
        self.assertEqual(visitor.open(), 200)
        started = time.monotonic()
        self.server.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.server.process.wait(timeout=30), 0, self.server.output())
        # Far below the drain bound of 20 s: nothing was running.
        self.assertLess(time.monotonic() - started, 15)


if __name__ == "__main__":
    unittest.main()
