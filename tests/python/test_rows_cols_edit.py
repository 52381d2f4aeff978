"""Rows and columns inserted and deleted by `xlstool edit`: inserting and
then deleting the same rows or columns gives back every cell, format and
formula text of the corpus workbooks; python3-xlrd reads the moved cells;
LibreOffice computes the moved formulas' results; a full sheet refuses more
rows and no file is written."""

import csv
import glob
import os
import shutil
import subprocess
import tempfile
import unittest

import xlrd

from office_readers import run_xlstool as run_tool

XLSTOOL = os.environ.get("XLSTOOL", "")
CORPUS = os.environ.get("WR_CORPUS_DIR", "")
SMALL = ["gnm_features.xls", "lo_features.xls", "poi_features.xls", "swe_features.xls", "xlwt_features.xls",
         "lo_1904.xls", "swe_hyperlinks.xls"]
# (sheetjs_features.xls selects a hidden sheet, which a save refuses.)
ROUND_TRIPS = [("insert-rows:1+3", "delete-rows:1+3"), ("insert-rows:40+2", "delete-rows:40+2"),
               ("insert-cols:A+2", "delete-cols:A+2"), ("insert-cols:C+1", "delete-cols:C+1")]


def cells(path):
    result = run_tool("cells", path)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return result.stdout


class RowsColsEditTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="rows-cols-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def edit(self, source, name, *ops):
        out = os.path.join(self.folder, name)
        result = run_tool("edit", source, out, *ops)
        self.assertEqual(result.returncode, 0, result.stderr)
        return out

    def test_insert_then_delete_gives_the_content_back(self):
        for name in SMALL:
            source = os.path.join(CORPUS, name)
            original = cells(source)
            for number, (insert, delete) in enumerate(ROUND_TRIPS):
                with self.subTest(file=name, ops=insert):
                    # Every sheet in turn, so that cross-sheet references move too.
                    ops = []
                    for sheet in range(1, len(xlrd.open_workbook(source, on_demand=True).sheet_names()) + 1):
                        ops += [f"sheet={sheet}", insert]
                    moved = self.edit(source, f"{name}-{number}-in.xls", *ops)
                    xlrd.open_workbook(moved)
                    back = self.edit(moved, f"{name}-{number}-out.xls", *[op.replace(insert, delete) for op in ops])
                    self.assertEqual(cells(back), original)

    def test_moved_cells_read_in_xlrd(self):
        out = self.edit(os.path.join(CORPUS, "poi_empty.xls"), "moved.xls", "value:B2=7", "value:C3=8",
                        "insert-rows:2+2", "insert-cols:A+1")
        sheet = xlrd.open_workbook(out).sheet_by_index(0)
        self.assertEqual(sheet.cell_value(3, 2), 7)
        self.assertEqual(sheet.cell_value(4, 3), 8)

    @unittest.skipUnless(shutil.which("soffice"), "no LibreOffice")
    def test_libreoffice_computes_the_moved_formulas(self):
        out = self.edit(os.path.join(CORPUS, "poi_empty.xls"), "calc.xls",
                        "value:A1=1", "value:A2=2", "value:A3=3", "value:A4=4",
                        "formula:B1=SUM(A1:A4)", "formula:C1=A4*10", "formula:D1=A2+A3",
                        "insert-rows:3+2", "value:A3=100", "delete-rows:6+1", "insert-cols:B+1")
        self.assertEqual([line.split("\t")[7] for line in cells(out).splitlines() if len(line.split("\t")) > 7],
                         ["=SUM(A1:A5)", "=#REF!*10", "=A2+A5"])
        profile = os.path.join(self.folder, "profile")
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to",
                        "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", self.folder, out],
                       capture_output=True, timeout=180)
        with open(out[:-4] + ".csv", encoding="utf-8") as handle:
            rows = list(csv.reader(handle))
        self.assertEqual(rows[0][2:5], ["106", "#REF!", "5"])

    def test_a_full_sheet_refuses_more_rows(self):
        out = os.path.join(self.folder, "full.xls")
        result = run_tool("edit", os.path.join(CORPUS, "xlwt_65536_rows.xls"), out, "insert-rows:10+1")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("Invalid Row (65536)", result.stderr)
        self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
