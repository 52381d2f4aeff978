"""Backups that restore, on both backends: under a posting load a backup is
taken (SQLite: `weekly-report backup`; MariaDB: the README's mariadb-dump
line), restored into a fresh database, the server started on it; every post
acknowledged before the backup began is there, the integrity check passes,
and the export of the restored table reads back in python3-xlrd."""
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

import xlrd

sys.path.insert(0, os.path.dirname(__file__))
import deploy_harness as h  # noqa: E402

POSTERS = 3
MYSQL_URL = os.environ.get("WR_TEST_MYSQL_URL", "")
MYSQL_PASSWORD = os.environ.get("WR_TEST_MYSQL_PASSWORD", "")
TABLES = ("xs_user", "xs_loginlog", "zhoubao")
# The load posts as fast as it can: past a user's allowance of actions a post
# is answered (303, with an alert) but not stored.
UNTHROTTLED = {"WEEKLY_REPORT_ACCOUNTS_ACTION_BURST": "1000000", "WEEKLY_REPORT_ACCOUNTS_ACTIONS_PER_MINUTE": "1000000"}


class PostingLoad:
    """Logged-in visitors posting tasks until stopped; each acknowledged post
    with the moment its 303 came back."""

    def __init__(self, port, prefix):
        self.acknowledged = []  # (monotonic time, task name)
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.visitors = [h.Visitor(port) for _ in range(POSTERS)]
        for i, visitor in enumerate(self.visitors):
            assert visitor.log_in(f"{prefix}{i}"), visitor.page[:300]
        self.threads = [threading.Thread(target=self.post, args=(i,)) for i in range(POSTERS)]
        for thread in self.threads:
            thread.start()

    def post(self, index):
        visitor = self.visitors[index]
        n = 0
        while not self.stopping.is_set():
            name = f"load-{index}-{n}"
            n += 1
            if visitor.event("btnpost:click", {"edt1": name}) == 303:
                with self.lock:
                    self.acknowledged.append((time.monotonic(), name))
            visitor.open()

    def acknowledged_before(self, moment):
        with self.lock:
            return {name for at, name in self.acknowledged if at < moment}

    def stop(self):
        self.stopping.set()
        for thread in self.threads:
            thread.join(timeout=60)


def run(command, env=None, stdin=None, stdout=subprocess.PIPE):
    result = subprocess.run(command, env=dict(os.environ, **(env or {})), stdin=stdin, stdout=stdout,
                            stderr=subprocess.PIPE, timeout=120)
    if result.returncode != 0:
        raise AssertionError(f"{command[0]} failed ({result.returncode}): {result.stderr.decode()}")
    return result.stdout


def exported_texts(db_url, folder):
    """Every cell text of the table as `weekly-report export` writes it."""
    out = os.path.join(folder, "restored.xls")
    run([h.WEEKLY_REPORT, "--db-url", db_url, "export", "--out", out],
        env={"WEEKLY_REPORT_DB_PASSWORD": MYSQL_PASSWORD})
    sheet = xlrd.open_workbook(out).sheet_by_index(0)
    return {str(sheet.cell_value(r, c)) for r in range(sheet.nrows) for c in range(sheet.ncols)}


class BackupRestoreCase:
    def load_then_back_up(self, server, back_up):
        load = PostingLoad(server.port, self.prefix)
        try:
            time.sleep(1.0)
            began = time.monotonic()
            back_up()
            time.sleep(0.5)
        finally:
            load.stop()
        before = load.acknowledged_before(began)
        self.assertGreater(len(before), 5, "the load posted too little before the backup")
        return before

    def check_restored(self, db_url, before, folder):
        restored = h.Server(db_url=db_url, env={"WEEKLY_REPORT_DB_PASSWORD": MYSQL_PASSWORD})
        try:
            self.assertEqual(h.Visitor(restored.port).open(), 200, restored.output())
            visitor = h.Visitor(restored.port)
            self.assertTrue(visitor.log_in(self.prefix + "0"), "a user of the backup cannot log in")
        finally:
            restored.stop()
        self.assertLessEqual(before, exported_texts(db_url, folder))


class SqliteBackupTest(BackupRestoreCase, unittest.TestCase):
    prefix = "sqlite-poster"

    def setUp(self):
        self.server = h.Server(env=UNTHROTTLED)
        self.dir = tempfile.mkdtemp(prefix="wr-backup-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.addCleanup(self.server.stop)

    def test_a_backup_under_load_restores_every_acknowledged_post(self):
        source = os.path.join(self.server.dir, "weekly.sqlite")
        copy = os.path.join(self.dir, "copy.sqlite")
        before = self.load_then_back_up(
            self.server, lambda: run([h.WEEKLY_REPORT, "--db-url", "sqlite:" + source, "backup", "--out", copy]))
        # Restored by pointing [database] url at it (a file of its own).
        self.assertFalse(os.path.exists(copy + "-wal"))
        with sqlite3.connect(copy) as db:
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
            stored = {row[0] for row in db.execute("SELECT xiangmmc FROM zhoubao")}
        self.assertLessEqual(before, stored)
        self.check_restored("sqlite:" + copy, before, self.dir)

    def test_an_existing_file_is_refused_and_left_alone(self):
        target = os.path.join(self.dir, "taken.sqlite")
        with open(target, "wb") as f:
            f.write(b"keep me")
        source = os.path.join(self.server.dir, "weekly.sqlite")
        result = subprocess.run([h.WEEKLY_REPORT, "--db-url", "sqlite:" + source, "backup", "--out", target],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b"exists already", result.stdout)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"keep me")
        self.assertEqual(sorted(os.listdir(self.dir)), ["taken.sqlite"])

    def test_a_mariadb_address_is_told_to_use_mariadb_dump(self):
        out = os.path.join(self.dir, "none.sqlite")
        result = subprocess.run([h.WEEKLY_REPORT, "--db-url", "mysql://user@127.0.0.1:1/db", "backup", "--out", out],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b"mariadb-dump --single-transaction", result.stdout)
        self.assertFalse(os.path.exists(out))


@unittest.skipUnless(MYSQL_URL or os.environ.get("CI") == "true", "WR_TEST_MYSQL_URL is not set")
class MariadbBackupTest(BackupRestoreCase, unittest.TestCase):
    prefix = "maria-poster"

    def setUp(self):
        url = urllib.parse.urlparse(MYSQL_URL)
        self.client = ["--host", url.hostname, "--port", str(url.port), "--user", url.username]
        self.database = url.path.lstrip("/")
        self.env = {"MYSQL_PWD": MYSQL_PASSWORD}
        self.dir = tempfile.mkdtemp(prefix="wr-backup-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.drop_tables()
        self.server = h.Server(db_url=MYSQL_URL, env={"WEEKLY_REPORT_DB_PASSWORD": MYSQL_PASSWORD, **UNTHROTTLED})
        self.addCleanup(self.drop_tables)

    def sql(self, statement):
        return run(["mariadb", *self.client, "--batch", "--skip-column-names", "-e", statement, self.database],
                   env=self.env).decode()

    def drop_tables(self):
        self.sql("DROP TABLE IF EXISTS " + ", ".join(TABLES))

    def test_a_dump_under_load_restores_every_acknowledged_post(self):
        dump = os.path.join(self.dir, "weekly.sql")

        def back_up():
            with open(dump, "wb") as out:
                run(["mariadb-dump", *self.client, "--single-transaction", "--routines", self.database],
                    env=self.env, stdout=out)

        try:
            before = self.load_then_back_up(self.server, back_up)
        finally:
            self.server.stop()
        # A fresh database: the tables go, and the dump makes them again.
        self.drop_tables()
        with open(dump, "rb") as f:
            run(["mariadb", *self.client, self.database], env=self.env, stdin=f)
        for line in self.sql("CHECK TABLE " + ", ".join(TABLES)).splitlines():
            self.assertTrue(line.endswith("\tOK"), line)
        stored = set(self.sql("SELECT xiangmmc FROM zhoubao").split("\n"))
        self.assertLessEqual(before, stored)
        self.check_restored(MYSQL_URL, before, self.dir)


if __name__ == "__main__":
    unittest.main()
