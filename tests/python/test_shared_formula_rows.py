"""Shared formulas and rows moved by `xlstool edit`: a corpus workbook's
formula filled down as one shared formula (B49:B58 = B2*10 .. B11*10) keeps
pointing at the same values when a row is inserted or deleted between the
cells and the rows they refer to; the formula texts are the ones the
spreadsheet shows, inserting then deleting gives them back, and LibreOffice
computes the same results."""

import csv
import os
import shutil
import subprocess
import tempfile
import unittest

from office_readers import formula_texts, run_xlstool as run_tool

XLSTOOL = os.environ.get("XLSTOOL", "")
CORPUS = os.environ.get("WR_CORPUS_DIR", "")
SOURCE = "lo_features.xls"
FIRST, LAST = 49, 58  # the shared formula's rows (1-based), each =B{row-47}*10


def formulas(path):
    """(row, column) -> formula text of sheet 1."""
    return {(row, col): text for (sheet, row, col), text in formula_texts(path).items() if sheet == 1}


class SharedFormulaRowsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="shared-rows-")
        self.source = os.path.join(CORPUS, SOURCE)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def edit(self, source, name, *ops):
        out = os.path.join(self.folder, name)
        result = run_tool("edit", source, out, *ops)
        self.assertEqual(result.returncode, 0, result.stderr)
        return out

    def test_the_cells_point_at_the_same_rows_after_a_change(self):
        before = formulas(self.source)
        self.assertEqual([before[(row, 2)] for row in range(FIRST, LAST + 1)],
                         [f"=B{row - 47}*10" for row in range(FIRST, LAST + 1)])
        inserted = formulas(self.edit(self.source, "inserted.xls", "insert-rows:5+1"))
        self.assertEqual([inserted[(row + 1, 2)] for row in range(FIRST, LAST + 1)],
                         [f"=B{row - 47 if row - 47 < 5 else row - 46}*10" for row in range(FIRST, LAST + 1)])
        deleted = formulas(self.edit(self.source, "deleted.xls", "delete-rows:5+1"))
        expected = {52: "=#REF!*10"}
        self.assertEqual([deleted[(row - 1, 2)] for row in range(FIRST, LAST + 1)],
                         [expected.get(row, f"=B{row - 47 if row - 47 < 5 else row - 48}*10")
                          for row in range(FIRST, LAST + 1)])
        back = formulas(self.edit(os.path.join(self.folder, "inserted.xls"), "back.xls", "delete-rows:5+1"))
        self.assertEqual(back, before)

    @unittest.skipUnless(shutil.which("soffice"), "no LibreOffice")
    def test_libreoffice_computes_the_same_results(self):
        shutil.copy(self.source, os.path.join(self.folder, "original.xls"))
        paths = [os.path.join(self.folder, "original.xls"),
                 self.edit(self.source, "inserted.xls", "insert-rows:5+1"),
                 self.edit(self.source, "columns.xls", "insert-cols:B+1")]
        profile = os.path.join(self.folder, "profile")
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to",
                        "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", self.folder, *paths],
                       capture_output=True, timeout=180)
        sheets = []
        for path in paths:
            with open(path[:-4] + ".csv", encoding="utf-8") as handle:
                sheets.append(list(csv.reader(handle)))
        original, inserted, columns = sheets
        want = [original[row - 1][1] for row in range(FIRST, LAST + 1)]
        self.assertEqual(want[1], "10")
        self.assertEqual([inserted[row][1] for row in range(FIRST, LAST + 1)], want)
        self.assertEqual([columns[row - 1][2] for row in range(FIRST, LAST + 1)], want)


if __name__ == "__main__":
    unittest.main()
