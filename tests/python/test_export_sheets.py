"""A table of 200,000 records exported by `xlstool from-tsv --header`: four
sheets, "Sheet1" to "Sheet4", each under the header row with the next
65,535 records in order, as python3-xlrd, the npm `xlsx` package and
LibreOffice (converted to xlsx, read with `xlsx`) read them."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

import xlrd

from office_readers import libreoffice_convert

XLSTOOL = os.environ.get("XLSTOOL", "")
NODE_PATH = os.environ.get("NODE_PATH", "")
RECORDS = 200000
PER_SHEET = 65535
TITLES = ["序号", "经手人", "项目名称"]

# For each sheet: its name, its number of rows, and its first two and last rows.
SUMMARY_SCRIPT = """
const X = require('xlsx');
const book = X.readFile(process.argv[1]);
console.log(JSON.stringify(book.SheetNames.map(name => {
  const rows = X.utils.sheet_to_json(book.Sheets[name], {header: 1, defval: '', raw: true});
  return [name, rows.length, rows[0], rows[1], rows[rows.length - 1]];
})));
"""


def record(i):
    return [RECORDS - i, "经手人%d" % (i % 30), "项目 %d" % i]


def expected_summary():
    sheets = []
    for n, first in enumerate(range(0, RECORDS, PER_SHEET)):
        last = min(RECORDS, first + PER_SHEET) - 1
        sheets.append(["Sheet%d" % (n + 1), last - first + 2, TITLES, record(first), record(last)])
    return sheets


def sheetjs_summary(path):
    result = subprocess.run(["node", "-e", SUMMARY_SCRIPT, path], capture_output=True, text=True, timeout=600,
                            env=dict(os.environ, NODE_PATH=NODE_PATH))
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return json.loads(result.stdout)


class ExportSheetsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="export-sheets-")
        tsv = os.path.join(cls.dir, "in.tsv")
        with open(tsv, "w", encoding="utf-8") as f:
            f.write("\t".join(TITLES) + "\n")
            for i in range(RECORDS):
                f.write("\t".join(str(v) for v in record(i)) + "\n")
        cls.out = os.path.join(cls.dir, "big.xls")
        result = subprocess.run([XLSTOOL, "from-tsv", tsv, cls.out, "--header"], capture_output=True, text=True,
                                timeout=600, env=dict(os.environ, LC_ALL="C", LANG="C"))
        if result.returncode != 0:
            raise AssertionError(result.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_xlrd_reads_four_sheets_under_the_header_row(self):
        book = xlrd.open_workbook(self.out)
        self.assertEqual(book.nsheets, 4)
        for n, sheet in enumerate(book.sheets()):
            with self.subTest(sheet=sheet.name):
                self.assertEqual(sheet.name, "Sheet%d" % (n + 1))
                self.assertEqual(sheet.row_values(0), TITLES)
                first = n * PER_SHEET
                self.assertEqual(sheet.nrows, min(RECORDS - first, PER_SHEET) + 1)
                # Every record, in order: the id counts down by one.
                ids = sheet.col_values(0, 1)
                self.assertEqual(ids, [float(RECORDS - i) for i in range(first, first + len(ids))])
                self.assertEqual(sheet.cell_value(sheet.nrows - 1, 2), "项目 %d" % (first + sheet.nrows - 2))

    def test_sheetjs_reads_the_same_sheets(self):
        self.assertEqual(sheetjs_summary(self.out), expected_summary())

    @unittest.skipUnless(shutil.which("soffice"), "LibreOffice not installed")
    def test_libreoffice_reads_the_same_sheets(self):
        converted = libreoffice_convert([self.out], os.path.join(self.dir, "lo"))
        self.assertEqual(sheetjs_summary(converted[self.out]), expected_summary())


if __name__ == "__main__":
    unittest.main()
