"""The systemd units pass `systemd-analyze verify` (no running systemd is
needed), with the program path pointed at the built binary, and keep the
settings the service depends on."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import deploy_harness as h  # noqa: E402

UNITS = {"weekly-report.service": "weekly-report.service",
         "weekly-report@.service": "weekly-report@8081.service"}


def unit_text(name):
    with open(os.path.join(h.DEPLOY_DIR, name), encoding="utf-8") as f:
        return f.read()


class SystemdUnitTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="wr-unit-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def verify(self, file_name, text, unit_name):
        with open(os.path.join(self.dir, file_name), "w", encoding="utf-8") as f:
            f.write(text.replace("/usr/local/bin/weekly-report", h.WEEKLY_REPORT))
        result = subprocess.run(["systemd-analyze", "verify", os.path.join(self.dir, unit_name)],
                                capture_output=True, text=True, timeout=60, cwd=self.dir)
        return result.returncode, result.stdout + result.stderr

    def test_the_units_verify_cleanly(self):
        for file_name, unit_name in UNITS.items():
            with self.subTest(unit=unit_name):
                code, output = self.verify(file_name, unit_text(file_name), unit_name)
                self.assertEqual(code, 0, output)
                # Unknown keys and bad values are only warnings: none may appear.
                self.assertNotIn("weekly-report", output)

    def test_verify_would_catch_a_mistake(self):
        broken = unit_text("weekly-report.service").replace("Type=exec", "Type=sometimes") + "Bogus=1\n"
        code, output = self.verify("weekly-report.service", broken, "weekly-report.service")
        self.assertIn("weekly-report.service", output)

    def test_the_service_runs_unprivileged_with_one_capability(self):
        text = unit_text("weekly-report.service")
        for line in ["User=weekly-report", "AmbientCapabilities=CAP_NET_BIND_SERVICE",
                     "CapabilityBoundingSet=CAP_NET_BIND_SERVICE", "NoNewPrivileges=yes", "ProtectSystem=strict",
                     "ProtectHome=yes", "PrivateTmp=yes", "StateDirectory=weekly-report",
                     "RuntimeDirectory=weekly-report", "Environment=TMPDIR=/run/weekly-report",
                     "KillSignal=SIGTERM"]:
            self.assertIn("\n" + line + "\n", text)
        template = unit_text("weekly-report@.service")
        self.assertIn("--port %i --bind 127.0.0.1", template)
        self.assertIn("\nCapabilityBoundingSet=\n", template)
        self.assertNotIn("AmbientCapabilities", template)


if __name__ == "__main__":
    unittest.main()
