"""Workbooks protected by a password. Apache POI writes RC4-through-CryptoAPI
files, with the default password "VelvetSweatshop" and with another one; a
script of the tests writes XOR-obfuscated and plain RC4 ones from corpus
workbooks (LibreOffice reads them as it reads the originals, which checks the
script against an independent reader). Files under the default password load
without one, the others with `xlstool --password` only; the saved file has
no FILEPASS and reads back in xlrd and SheetJS with the cells of the source
(for POI's files, the cells POI reads with the password)."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import olefile
import xlrd

sys.path.insert(0, os.path.dirname(__file__))
from cfb_fixtures import compound_file, records  # noqa: E402
from office_readers import libreoffice_convert, sheetjs_run, xlrd_sheet_cells  # noqa: E402
from protected_fixtures import rc4_protected, xor_protected  # noqa: E402

XLSTOOL = os.environ.get("XLSTOOL", "")
CORPUS = os.environ.get("WR_CORPUS_DIR", "")
JAVA_SOURCE = os.path.join(os.path.dirname(__file__), "..", "java", "PoiEncryption.java")
POI_CP = ":".join(f"/usr/share/java/{jar}.jar" for jar in ("poi", "commons-collections4", "commons-math3",
                                                            "commons-codec"))
DEFAULT = "VelvetSweatshop"
OTHER = "s3cret 密码"
SOURCES = ["lo_features.xls", "poi_features.xls"]

SHEETJS_VALUES = r"""
const X = require('xlsx');
const out = {};
for (const path of process.argv.slice(1)) {
  const wb = X.readFile(path);
  out[path] = wb.SheetNames.map((name) => {
    const ws = wb.Sheets[name];
    const cells = {};
    for (const a of Object.keys(ws)) if (a[0] !== '!' && ws[a].t !== 'z') cells[a] = ws[a].v;
    return [name, cells];
  });
}
console.log(JSON.stringify(out));
"""


def sheetjs_values(*paths):
    return sheetjs_run(SHEETJS_VALUES, *paths)


def xlrd_cells(path):
    """{(sheet, row, col): (kind, value)} for text, number and Boolean cells, kinds as POI's dump names them."""
    book = xlrd.open_workbook(path)
    kinds = {xlrd.XL_CELL_TEXT: "S", xlrd.XL_CELL_NUMBER: "N", xlrd.XL_CELL_DATE: "N", xlrd.XL_CELL_BOOLEAN: "B"}
    cells = {}
    for s, sheet in enumerate(book.sheets()):
        for r, c, cell in xlrd_sheet_cells(sheet):
            kind = kinds.get(cell.ctype)
            if kind == "B":
                cells[(s, r, c)] = (kind, "TRUE" if cell.value else "FALSE")
            elif kind:
                cells[(s, r, c)] = (kind, cell.value)
    return cells


def xlstool(*args):
    return subprocess.run([XLSTOOL, *args], capture_output=True, text=True, timeout=120)


def workbook_stream(path):
    with olefile.OleFileIO(path) as ole:
        return ole.openstream("Workbook").read().ljust(4096, b"\0")


@unittest.skipUnless(XLSTOOL and (CORPUS and os.path.isdir(CORPUS) or os.environ.get("CI") == "true"),
                     "XLSTOOL or the corpus missing")
class PasswordOpenTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="password-open-")
        classes = os.path.join(cls.dir, "classes")
        subprocess.run(["javac", "-nowarn", "-d", classes, "-cp", POI_CP, JAVA_SOURCE], check=True, timeout=300)
        cls.java = ["java", "-cp", f"{classes}:{POI_CP}", "PoiEncryption"]
        cls.fixtures = {}  # name -> (path, password, source)
        for source in SOURCES:
            plain = os.path.join(CORPUS, source)
            if not os.path.isfile(plain):
                raise AssertionError(f"corpus workbook missing: {plain}")
            stream = workbook_stream(plain)
            # What POI writes of the source without a password: SheetJS's view of POI's fixtures.
            subprocess.run([*cls.java, "write", plain, os.path.join(cls.dir, f"poi-plain-{source}"), ""], check=True,
                           timeout=300)
            for password in (DEFAULT, OTHER):
                tag = "default" if password == DEFAULT else "other"
                poi = os.path.join(cls.dir, f"poi-{tag}-{source}")
                subprocess.run([*cls.java, "write", plain, poi, password], check=True, timeout=300)
                cls.fixtures[f"poi-{tag}-{source}"] = (poi, password, source)
                for kind, protect in (("rc4", rc4_protected), ("xor", xor_protected)):
                    if kind == "xor" and password == OTHER:
                        continue  # XOR takes one byte per character: an ASCII password below
                    path = os.path.join(cls.dir, f"{kind}-{tag}-{source}")
                    with open(path, "wb") as handle:
                        handle.write(compound_file(protect(stream, password)))
                    cls.fixtures[f"{kind}-{tag}-{source}"] = (path, password, source)
            path = os.path.join(cls.dir, f"xor-ascii-{source}")
            with open(path, "wb") as handle:
                handle.write(compound_file(xor_protected(stream, "s3cret")))
            cls.fixtures[f"xor-ascii-{source}"] = (path, "s3cret", source)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def expected_cells(self, name, path, password, source):
        if name.startswith("poi-"):
            dump = subprocess.run([*self.java, "cells", path, password], capture_output=True, text=True,
                                  check=True, timeout=300).stdout
            cells = {}
            for line in dump.splitlines():
                s, r, c, value = line.split("\t", 3)
                kind, text = value.split(":", 1)
                if kind in "SNB":
                    cells[(int(s), int(r), int(c))] = (kind, float(text) if kind == "N" else
                                                       text.replace("\\n", "\n").replace("\\t", "\t"))
            return cells
        return xlrd_cells(os.path.join(CORPUS, source))

    def test_script_fixtures_read_in_libreoffice_as_their_sources(self):
        made = {n: f for n, f in self.fixtures.items() if not n.startswith("poi-") and f[1] == DEFAULT}
        lo_dir = os.path.join(self.dir, "lo")
        os.makedirs(lo_dir, exist_ok=True)
        sources = sorted({os.path.join(CORPUS, f[2]) for f in made.values()})
        converted = libreoffice_convert([f[0] for f in made.values()] + sources, lo_dir)
        shown = sheetjs_values(*converted.values())
        for name, (path, _, source) in made.items():
            with self.subTest(fixture=name):
                self.assertEqual(shown[converted[path]], shown[converted[os.path.join(CORPUS, source)]])

    def test_each_fixture_opens_with_its_password_and_saves_unprotected(self):
        self.maxDiff = None
        for name, (path, password, source) in self.fixtures.items():
            with self.subTest(fixture=name):
                out = path + ".out.xls"
                args = ["roundtrip", path, out] if password == DEFAULT else \
                    ["roundtrip", "--password", password, path, out]
                result = xlstool(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotIn(0x002F, [rid for rid, _, _ in records(workbook_stream(out))], "FILEPASS left")
                self.assertEqual(xlrd_cells(out), self.expected_cells(name, path, password, source))
                plain = os.path.join(self.dir, f"poi-plain-{source}") if name.startswith("poi-") else \
                    os.path.join(CORPUS, source)
                shown = sheetjs_values(out, plain)
                self.assertEqual(shown[out], shown[plain])

    def test_other_passwords_are_refused(self):
        for name, (path, password, _) in self.fixtures.items():
            if password == DEFAULT:
                continue
            with self.subTest(fixture=name):
                out = path + ".refused.xls"
                result = xlstool("roundtrip", path, out)
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"{path}: File is password protected", result.stderr)
                result = xlstool("roundtrip", "--password", "not it", path, out)
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"{path}: Wrong password", result.stderr)
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
