"""The engine's output, byte for byte: new workbooks, the template, the
round trip of every sample file, a tab-separated table exported through the
grid exporter and a report table exported by the program. Each file is
compared by its SHA-256 with tests/data/engine_bytes/checksums.txt, so a
change to the bytes written shows here.

When bytes change on purpose, regenerate the list with
  WR_WRITE_CHECKSUMS=1 python3 tests/python/test_engine_bytes.py
(with the environment of the ctest run) and say why in the commit."""

import hashlib
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

XLSTOOL = os.environ.get("XLSTOOL", "")
WEEKLY_REPORT = os.environ.get("WEEKLY_REPORT", "")
SOURCE_DIR = os.environ.get("WR_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
CORPUS_DIR = os.environ.get("WR_CORPUS_DIR", "")
CHECKSUMS = os.path.join(SOURCE_DIR, "tests", "data", "engine_bytes", "checksums.txt")
ROWS_SCRIPT = os.path.join(SOURCE_DIR, "bench", "report_rows.py")
TSV_ROWS = 3000
REPORT_ROWS = 400


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def run(args, cwd):
    env = dict(os.environ, LC_ALL="C", LANG="C")
    result = subprocess.run(args, cwd=cwd, capture_output=True, text=True, timeout=300, env=env)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr))
    return result.stdout


def make_outputs(work):
    """Writes every checked file into `work`; returns {name: path}."""
    out = {}

    def xlstool(name, *args):
        path = os.path.join(work, name)
        run([XLSTOOL] + [a if a != "OUT" else path for a in args], work)
        out[name] = path

    xlstool("new.xls", "new", "OUT")
    xlstool("new3.xls", "new", "OUT", "--sheets", "3")
    xlstool("template.xls", "template", "OUT")
    for sample in sorted(os.listdir(CORPUS_DIR)):
        if not sample.endswith(".xls"):
            continue
        path = os.path.join(work, "rt_" + sample)
        env = dict(os.environ, LC_ALL="C", LANG="C")
        result = subprocess.run([XLSTOOL, "roundtrip", os.path.join(CORPUS_DIR, sample), path],
                                cwd=work, capture_output=True, text=True, timeout=300, env=env)
        # A sample refused on purpose leaves no file; the refusal is checked elsewhere.
        if os.path.exists(path):
            out["rt_" + sample] = path

    tsv = os.path.join(work, "in.tsv")
    with open(tsv, "w", encoding="utf-8") as f:
        f.write(run([sys.executable, ROWS_SCRIPT, "tsv", str(TSV_ROWS)], work))
    xlstool("tsv.xls", "from-tsv", tsv, "OUT")
    xlstool("tsv_header.xls", "from-tsv", tsv, "OUT", "--header")

    database = os.path.join(work, "report.sqlite")
    first = os.path.join(work, "first.xls")
    run([WEEKLY_REPORT, "--db-url", "sqlite:" + database, "export", "--out", first], work)  # creates the tables
    connection = sqlite3.connect(database)
    connection.executescript(run([sys.executable, ROWS_SCRIPT, "sql", "1", str(REPORT_ROWS)], work))
    connection.commit()
    connection.close()
    path = os.path.join(work, "export.xls")
    run([WEEKLY_REPORT, "--db-url", "sqlite:" + database, "export", "--out", path], work)
    out["export.xls"] = path
    return out


def read_checksums():
    expected = {}
    with open(CHECKSUMS, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                digest, name = line.split()
                expected[name] = digest
    return expected


class EngineBytesTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="engine-bytes-")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_every_output_has_its_recorded_bytes(self):
        outputs = make_outputs(self.work)
        expected = read_checksums()
        self.assertEqual(sorted(outputs), sorted(expected))
        for name, path in sorted(outputs.items()):
            with self.subTest(name=name):
                self.assertEqual(sha256(path), expected[name])


if __name__ == "__main__":
    if os.environ.get("WR_WRITE_CHECKSUMS"):
        work = tempfile.mkdtemp(prefix="engine-bytes-")
        try:
            outputs = make_outputs(work)
            with open(CHECKSUMS, "w", encoding="utf-8") as f:
                for name, path in sorted(outputs.items()):
                    f.write("%s %s\n" % (sha256(path), name))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    else:
        unittest.main()
