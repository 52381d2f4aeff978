"""Formulas set through `xlstool edit formula:A1=TEXT`: `xlstool cells` gives
their text back, python3-xlrd opens the files, and LibreOffice headless
(which calculates the new formulas on loading) computes the expected results.
Text that does not compile leaves no output file."""

import csv
import glob
import os
import shutil
import subprocess
import tempfile
import unittest

import xlrd

from office_readers import formula_texts, run_xlstool as run_tool

XLSTOOL = os.environ.get("XLSTOOL", "")
CORPUS = os.environ.get("WR_CORPUS_DIR", "")

# (base workbook, ops, {(row, col) 1-based on the first sheet: (formula text, LibreOffice's result)})
CASES = [
    ("poi_empty.xls",
     ["value:B1=1", "value:B2=2", "value:B3=4",
      "formula:A1=SUM(B1:B3)", "formula:A2==B1*10+B2", "formula:A3=IF(B3>3,\"big\",\"small\")",
      "formula:A4=ROUND(PI(),4)", "formula:A5=(B1+B2)*B3^2", "formula:A6=-B1%", "formula:A7=B1&\"-\"&B2",
      "formula:A8=AVERAGE(B1:B3,10)", "formula:A9=1/0", "formula:A10=ISERROR(A9)",
      "formula:A11=CONCATENATE(\"中\",\"文\")", "formula:A12=MAX(B:B)", "formula:A13=SUM(1:1)"],
     {(1, 1): ("=SUM(B1:B3)", "7"), (2, 1): ("=B1*10+B2", "12"), (3, 1): ("=IF(B3>3,\"big\",\"small\")", "big"),
      (4, 1): ("=ROUND(PI(),4)", "3.1416"), (5, 1): ("=(B1+B2)*B3^2", "48"), (6, 1): ("=-B1%", "-0.01"),
      (7, 1): ("=B1&\"-\"&B2", "1-2"), (8, 1): ("=AVERAGE(B1:B3,10)", "4.25"), (9, 1): ("=1/0", "#DIV/0!"),
      (10, 1): ("=ISERROR(A9)", "1"), (11, 1): ("=CONCATENATE(\"中\",\"文\")", "中文"),
      (12, 1): ("=MAX(B:B)", "4"), (13, 1): ("=SUM(1:1)", "8")}),
    ("poi_empty.xls",
     ["insert-sheet:2", "sheet=2", "value:A1=5", "value:A2=1", "sheet=1",
      "formula:A1=Sheet!A1*2", "formula:A2=SUM('Sheet'!A1:A3)", "formula:A3=SUM(Sheet1:Sheet!A1)"],
     {(1, 1): ("=Sheet!A1*2", "10"), (2, 1): ("=SUM(Sheet!A1:A3)", "6"), (3, 1): ("=SUM(Sheet1:Sheet!A1)", "15")}),
    # A workbook by another program: its names and its own formulas stay, a new one uses a name.
    ("lo_features.xls",
     ["formula:H1=SUM(MyNumbers)", "formula:H2=TaxRate*100"],
     {(1, 8): ("=SUM(MyNumbers)", None), (2, 8): ("=TaxRate*100", None), (38, 2): ("=SUM(B2:B10)", None),
      (49, 2): ("=B2*10", None), (46, 2): ("=B2:B4*2", None)}),
]


class FormulaEditTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="formula-edit-")
        cls.outputs = []
        for number, (base, ops, _) in enumerate(CASES):
            out = os.path.join(cls.folder, f"case{number}.xls")
            result = run_tool("edit", os.path.join(CORPUS, base), out, *ops)
            if result.returncode != 0:
                raise AssertionError(f"case {number}: {result.stderr}")
            cls.outputs.append(out)
        cls.calculated = {}
        if shutil.which("soffice"):
            # One LibreOffice run for every file, with a private profile.
            profile = os.path.join(cls.folder, "profile")
            subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to",
                            "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", cls.folder, *cls.outputs],
                           capture_output=True, timeout=180)
            for number, out in enumerate(cls.outputs):
                csv_path = out[:-4] + ".csv"
                if os.path.exists(csv_path):
                    with open(csv_path, encoding="utf-8", errors="replace") as handle:
                        cls.calculated[number] = list(csv.reader(handle))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_cells_gives_the_formula_texts(self):
        for number, (_, _, expected) in enumerate(CASES):
            texts = formula_texts(self.outputs[number])
            for (row, col), (text, _) in expected.items():
                with self.subTest(case=number, cell=(row, col)):
                    self.assertEqual(texts.get((1, row, col)), text)

    def test_xlrd_opens_the_files(self):
        for number, out in enumerate(self.outputs):
            with self.subTest(case=number):
                book = xlrd.open_workbook(out)
                sheet = book.sheet_by_index(0)
                for (row, col) in CASES[number][2]:
                    self.assertLess(row - 1, sheet.nrows)
                    sheet.cell(row - 1, col - 1)

    def test_libreoffice_calculates_the_new_formulas(self):
        if not shutil.which("soffice"):
            self.skipTest("no LibreOffice")
        for number, (_, _, expected) in enumerate(CASES):
            self.assertIn(number, self.calculated, "LibreOffice wrote no csv")
            rows = self.calculated[number]
            for (row, col), (_, value) in expected.items():
                if value is None:
                    continue
                with self.subTest(case=number, cell=(row, col)):
                    self.assertEqual(rows[row - 1][col - 1], value)

    def test_libreoffice_calculates_a_name_in_a_new_formula(self):
        if not shutil.which("soffice"):
            self.skipTest("no LibreOffice")
        rows = self.calculated[2]
        # MyNumbers is B2:B10 of the first sheet; TaxRate is a constant.
        total = sum(float(rows[r][1]) for r in range(1, 10) if rows[r][1].replace(".", "", 1).replace("-", "", 1).isdigit())
        self.assertAlmostEqual(float(rows[0][7]), total, places=6)
        self.assertTrue(float(rows[1][7]) > 0)

    def test_a_formula_that_does_not_compile_leaves_no_file(self):
        for text in ["SUM(", "NOSUCH(1)", "Nosheet!A1", "1+"]:
            with self.subTest(text=text):
                out = os.path.join(self.folder, "bad.xls")
                result = run_tool("edit", os.path.join(CORPUS, "poi_empty.xls"), out, f"formula:A1={text}")
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(f'Invalid formula: "{text}"', result.stderr)
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
