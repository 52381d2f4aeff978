"""The Debian package as an admin meets it: built by CPack from this build
folder, checked with dpkg-deb and lintian, installed with dpkg -i, the
installed server run as its user holding only CAP_NET_BIND_SERVICE,
upgraded over an edited settings file, removed and purged. It installs on
this machine (as root), so it purges the package at its end and before it
begins (a run that was cut short)."""
import http.client
import os
import grp
import pwd
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import deploy_harness as h  # noqa: E402

BUILD_DIR = os.environ.get("WR_BUILD_DIR", "")
PACKAGE = "weekly-report"
USER = "weekly-report"
SETTINGS = "/etc/weekly-report/weekly-report.toml"
STATE = "/var/lib/weekly-report"
ENABLED_LINK = "/etc/systemd/system/multi-user.target.wants/weekly-report.service"
PORT = 86
FILES = [
    "./usr/sbin/weekly-report", "./usr/bin/xlstool", "./lib/systemd/system/weekly-report.service",
    "./lib/systemd/system/weekly-report@.service", "./etc/weekly-report/weekly-report.toml",
    "./usr/share/man/man8/weekly-report.8.gz", "./usr/share/man/man1/xlstool.1.gz",
    "./usr/share/doc/weekly-report/examples/nginx/weekly-report.conf", "./usr/share/doc/weekly-report/copyright",
    "./usr/share/doc/weekly-report/changelog.gz",
]
# The admin's edit of the settings file, kept by an upgrade.
SHIPPED_LINE = "#session_timeout = 600"
EDITED_LINE = "session_timeout = 1234"


def run(*command, check=True):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240)
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} failed ({result.returncode}):\n{result.stdout}")
    return result.stdout


def installed_version():
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status} ${Version}", PACKAGE], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    return result.stdout if result.returncode == 0 else ""


def purge():
    if installed_version():
        run("dpkg", "--purge", PACKAGE, check=False)
    shutil.rmtree(STATE, ignore_errors=True)


def user_exists():
    try:
        pwd.getpwnam(USER)
        return True
    except KeyError:
        return False


@unittest.skipUnless(os.geteuid() == 0 and shutil.which("cpack") and shutil.which("dpkg") and BUILD_DIR,
                     "needs root, cpack, dpkg and the build folder")
class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        purge()
        cls.dir = tempfile.mkdtemp(prefix="wr-package-")
        version = run("cmake", "-L", "-N", BUILD_DIR).split("WR_PACKAGE_VERSION:STRING=")[1].split()[0]
        cls.first = cls.build(version, "first")
        cls.second = cls.build(version + "+rebuilt1", "second")

    @classmethod
    def build(cls, version, name):
        out = os.path.join(cls.dir, name)
        run("cpack", "-G", "DEB", "-D", f"CPACK_PACKAGE_VERSION={version}", "-B", out,
            "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"))
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        assert len(debs) == 1, debs
        return os.path.join(out, debs[0])

    @classmethod
    def tearDownClass(cls):
        purge()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_contents_and_control(self):
        listing = run("dpkg-deb", "-c", self.first)
        for path in FILES:
            self.assertIn(" " + path + "\n", listing + "\n", path)
        self.assertNotIn("test_", listing)
        field = lambda name: run("dpkg-deb", "-f", self.first, name).strip()  # noqa: E731
        self.assertEqual(field("Package"), PACKAGE)
        depends = field("Depends")
        for library in ("adduser", "libsqlite3-0", "libmariadb3", "libsodium23", "libc6"):
            self.assertIn(library, depends)
        self.assertEqual(run("dpkg-deb", "-I", self.first, "conffiles").split(), [SETTINGS])
        for script in ("postinst", "prerm", "postrm"):
            self.assertTrue(run("dpkg-deb", "-I", self.first, script).startswith("#!/bin/sh"), script)

    @unittest.skipUnless(shutil.which("lintian"), "needs lintian")
    def test_lintian_reports_no_error(self):
        report = run("lintian", "--tag-display-limit", "0", self.first, check=False)
        errors = [line for line in report.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], report)

    def test_install_serve_upgrade_remove_purge(self):
        self.addCleanup(purge)
        self.install(self.first)
        self.serve_as_the_user()
        self.upgrade_keeps_the_edited_settings()
        self.remove_keeps_settings_and_data()
        self.purge_keeps_only_the_data()

    def install(self, deb):
        run("dpkg", "-i", deb)
        self.assertTrue(installed_version().startswith("install ok installed"))
        entry = pwd.getpwnam(USER)
        self.assertEqual(entry.pw_dir, STATE)
        self.assertEqual(entry.pw_shell, "/usr/sbin/nologin")
        self.assertLess(entry.pw_uid, 1000, "a system user")
        info = os.stat(SETTINGS)
        self.assertEqual(stat.S_IMODE(info.st_mode), 0o640)
        self.assertEqual((info.st_uid, grp.getgrgid(info.st_gid).gr_name), (0, USER))
        self.assertIn(SETTINGS, run("dpkg-query", "-W", "-f=${Conffiles}", PACKAGE))
        self.assertEqual(os.stat(STATE).st_uid, entry.pw_uid)
        # Enabled for the next boot, not started now.
        self.assertTrue(os.path.islink(ENABLED_LINK))
        self.assertEqual(run("pgrep", "-u", USER, check=False), "")

    def serve_as_the_user(self):
        if h.port_taken(PORT):
            self.skipTest(f"port {PORT} is taken on 127.0.0.1")
        exports = tempfile.mkdtemp(prefix="wr-package-run-")
        os.chown(exports, pwd.getpwnam(USER).pw_uid, grp.getgrnam(USER).gr_gid)
        self.addCleanup(shutil.rmtree, exports, True)
        setpriv = ["setpriv", f"--reuid={USER}", f"--regid={USER}", "--clear-groups",
                   "--inh-caps=-all,+net_bind_service", "--ambient-caps=-all,+net_bind_service",
                   "--bounding-set=-all,+net_bind_service", "--no-new-privs"]
        log_path = os.path.join(exports, "server.log")
        with open(log_path, "wb") as log:
            server = subprocess.Popen(
                setpriv + ["/usr/sbin/weekly-report", "--config", SETTINGS, "--bind", "127.0.0.1"], cwd=STATE,
                env={"PATH": "/usr/bin:/bin", "TMPDIR": exports}, stdout=log, stderr=subprocess.STDOUT)
            try:
                h.wait_for_port(PORT, server, log_path)
                conn = http.client.HTTPConnection("127.0.0.1", PORT, timeout=30)
                conn.request("GET", "/")
                response = conn.getresponse()
                body = response.read().decode()
                conn.close()
                self.assertEqual(response.status, 200, h.read(log_path))
                self.assertIn("edt1", body)
                with open(f"/proc/{server.pid}/status", encoding="ascii") as f:
                    caps = f.read()
                # CAP_NET_BIND_SERVICE (bit 10) alone.
                for kind in ("CapEff", "CapPrm", "CapBnd"):
                    self.assertIn(f"{kind}:\t0000000000000400", caps)
                self.assertEqual(os.stat(f"/proc/{server.pid}").st_uid, pwd.getpwnam(USER).pw_uid)
            finally:
                server.send_signal(signal.SIGTERM)
                self.assertEqual(server.wait(timeout=30), 0, h.read(log_path))
        self.assertEqual(os.stat(os.path.join(STATE, "weekly-report.sqlite")).st_uid, pwd.getpwnam(USER).pw_uid)

    def upgrade_keeps_the_edited_settings(self):
        with open(SETTINGS, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(SHIPPED_LINE, text)
        with open(SETTINGS, "w", encoding="utf-8") as f:
            f.write(text.replace(SHIPPED_LINE, EDITED_LINE))
        run("dpkg", "-i", self.second)
        self.assertIn("+rebuilt1", installed_version())
        with open(SETTINGS, encoding="utf-8") as f:
            self.assertIn(EDITED_LINE, f.read())
        self.assertFalse(os.path.exists(SETTINGS + ".dpkg-new"))
        self.assertTrue(os.path.islink(ENABLED_LINK))

    def remove_keeps_settings_and_data(self):
        run("dpkg", "--remove", PACKAGE)
        self.assertFalse(os.path.exists("/usr/sbin/weekly-report"))
        self.assertTrue(os.path.exists(SETTINGS))
        self.assertTrue(os.path.exists(os.path.join(STATE, "weekly-report.sqlite")))
        self.assertTrue(user_exists())

    def purge_keeps_only_the_data(self):
        said = run("dpkg", "--purge", PACKAGE)
        self.assertIn(STATE, said)
        self.assertFalse(os.path.exists("/etc/weekly-report"))
        self.assertFalse(user_exists())
        self.assertFalse(os.path.lexists(ENABLED_LINK))
        self.assertFalse(os.path.lexists("/etc/systemd/system/weekly-report.service"))
        self.assertTrue(os.path.exists(os.path.join(STATE, "weekly-report.sqlite")))
        self.assertEqual(installed_version(), "")


if __name__ == "__main__":
    unittest.main()
