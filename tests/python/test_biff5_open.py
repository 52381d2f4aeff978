"""Excel 5.0/95 workbooks (BIFF5, a "Book" stream with BOF version 0x0500),
written by Gnumeric's ssconvert from workbooks of the tests: xlstool loads
them, says on standard error what it left out, and saves BIFF8 in a
"Workbook" stream; the saved file reads in xlrd and SheetJS with the cells,
number formats and column widths LibreOffice shows for the BIFF5 file."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import olefile
import xlrd

sys.path.insert(0, os.path.dirname(__file__))
from cfb_fixtures import compound_file  # noqa: E402
from office_readers import col_name, libreoffice_convert, sheetjs_run, xlrd_sheet_cells  # noqa: E402
from protected_fixtures import xor_protected  # noqa: E402

XLSTOOL = os.environ.get("XLSTOOL", "")

# Gnumeric writes texts beyond ASCII into BIFF5 as UTF-16 under an 8-bit
# length, which no reader reads back: the tables keep to ASCII.
TABLES = {
    "mixed.tsv": "name\tcount\tprice\tday\tok\n"
                 "alpha\t1\t2.5\t2026-03-04\tTRUE\n"
                 "beta\t22\t-3.75\t2026-12-31\tFALSE\n"
                 "cafe au lait\t333\t10000000000\t1999-01-01\tTRUE\n",
    "wide.tsv": "\t".join(f"c{i}" for i in range(30)) + "\n" +
                "".join("\t".join(str(r * 30 + i) if i % 3 else f"t{r}-{i}" for i in range(30)) + "\n"
                        for r in range(200)),
}

SHEETJS = r"""
const X = require('xlsx');
const out = {};
for (const path of process.argv.slice(1)) {
  const wb = X.readFile(path, {cellNF: true});
  out[path] = wb.SheetNames.map((name) => {
    const ws = wb.Sheets[name];
    const cells = {};
    for (const a of Object.keys(ws)) {
      if (a[0] === '!' || ws[a].t === 'z') continue;
      const v = ws[a].v;
      cells[a] = typeof v === 'number' ? Number(v.toPrecision(12)) : v;
    }
    return [name, cells];
  });
}
console.log(JSON.stringify(out));
"""


def sheetjs(*paths):
    return sheetjs_run(SHEETJS, *paths)


def xlrd_as_sheetjs(path):
    """xlrd's cells in SheetJS's terms: address -> value (Booleans as true/false)."""
    book = xlrd.open_workbook(path)
    sheets = []
    for sheet in book.sheets():
        cells = {}
        for r, c, cell in xlrd_sheet_cells(sheet):
            value = cell.value
            if cell.ctype == xlrd.XL_CELL_BOOLEAN:
                value = bool(value)
            elif isinstance(value, float):
                value = float(f"{value:.12g}")
                value = int(value) if value.is_integer() else value
            cells[f"{col_name(c)}{r + 1}"] = value
        sheets.append([sheet.name, cells])
    return sheets


def first_bof(path, stream):
    with olefile.OleFileIO(path) as ole:
        data = ole.openstream(stream).read(8)
    return struct.unpack_from("<HHH", data)


@unittest.skipUnless(XLSTOOL and shutil.which("ssconvert"), "XLSTOOL or ssconvert missing")
class Biff5OpenTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="biff5-open-")
        cls.pairs = {}  # BIFF5 file -> (saved file, xlstool's standard error)
        for name, table in TABLES.items():
            tsv = os.path.join(cls.dir, name)
            with open(tsv, "w") as handle:
                handle.write(table)
            biff8 = tsv[:-4] + ".xls"
            subprocess.run([XLSTOOL, "from-tsv", tsv, biff8, "--header"], check=True, timeout=120)
            biff5 = tsv[:-4] + "-biff5.xls"
            subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:excel_biff7", biff8, biff5], check=True,
                           capture_output=True, timeout=300)
            saved = biff5[:-4] + ".out.xls"
            result = subprocess.run([XLSTOOL, "roundtrip", biff5, saved], capture_output=True, text=True,
                                    timeout=120)
            if result.returncode != 0:
                raise AssertionError(result.stderr)
            cls.pairs[biff5] = (saved, result.stderr)
        # Excel 5.0/95 protects with XOR obfuscation only: the first table so
        # protected, under the default password and under another one.
        first = next(iter(cls.pairs))
        with olefile.OleFileIO(first) as ole:
            stream = ole.openstream("Book").read().ljust(4096, b"\0")
        cls.protected = {}
        for password in ("VelvetSweatshop", "s3cret"):
            path = first[:-4] + f"-xor-{password}.xls"
            with open(path, "wb") as handle:
                handle.write(compound_file(xor_protected(stream, password, biff5=True), name="Book"))
            cls.protected[path] = password
        lo_dir = os.path.join(cls.dir, "lo")
        os.mkdir(lo_dir)
        cls.libreoffice = libreoffice_convert(list(cls.pairs) + list(cls.protected), lo_dir)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_fixtures_are_excel_95_workbooks(self):
        for biff5 in self.pairs:
            with self.subTest(file=biff5):
                self.assertEqual(first_bof(biff5, "Book")[:2], (0x0809, 8))
                self.assertEqual(first_bof(biff5, "Book")[2], 0x0500)

    def test_saved_as_biff8_with_the_cells_libreoffice_shows(self):
        self.maxDiff = None
        for biff5, (saved, _) in self.pairs.items():
            with self.subTest(file=biff5):
                self.assertEqual(first_bof(saved, "Workbook")[2], 0x0600)
                shown = sheetjs(saved, self.libreoffice[biff5])
                self.assertEqual(shown[saved], shown[self.libreoffice[biff5]])
                self.assertEqual(xlrd_as_sheetjs(saved), shown[self.libreoffice[biff5]])

    def test_number_formats_and_column_widths_are_carried(self):
        for biff5, (saved, _) in self.pairs.items():
            with self.subTest(file=biff5):
                book = xlrd.open_workbook(saved, formatting_info=True)
                sheet = book.sheet_by_index(0)
                formats = {book.format_map[book.xf_list[sheet.cell_xf_index(r, c)].format_key].format_str
                           for r in range(sheet.nrows) for c in range(sheet.row_len(r))}
                if "mixed" in biff5:
                    self.assertTrue(any("yy" in f or "d" in f for f in formats), formats)
                original = xlrd.open_workbook(biff5[:-10] + ".xls", formatting_info=True).sheet_by_index(0)
                widths = {c: i.width for c, i in original.colinfo_map.items()}
                self.assertEqual({c: i.width for c, i in sheet.colinfo_map.items()}, widths)

    def test_what_is_left_out_is_said(self):
        for biff5, (_, stderr) in self.pairs.items():
            with self.subTest(file=biff5):
                self.assertIn(f"xlstool roundtrip: {biff5}: left out: ", stderr)

    def test_protected_workbooks_open_with_their_password(self):
        first = next(iter(self.pairs))
        plain_saved = self.pairs[first][0]
        for path, password in self.protected.items():
            with self.subTest(password=password):
                saved = path[:-4] + ".out.xls"
                args = [] if password == "VelvetSweatshop" else ["--password", password]
                if args:
                    refused = subprocess.run([XLSTOOL, "roundtrip", path, saved], capture_output=True, text=True,
                                             timeout=120)
                    self.assertIn("File is password protected", refused.stderr)
                result = subprocess.run([XLSTOOL, "roundtrip", *args, path, saved], capture_output=True, text=True,
                                        timeout=120)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(xlrd_as_sheetjs(saved), xlrd_as_sheetjs(plain_saved))
        # LibreOffice reads the one under the default password as the plain file.
        default = next(p for p, pw in self.protected.items() if pw == "VelvetSweatshop")
        shown = sheetjs(self.libreoffice[default], self.libreoffice[first])
        self.assertEqual(shown[self.libreoffice[default]], shown[self.libreoffice[first]])

    def test_older_files_are_refused_with_what_they_are(self):
        path = os.path.join(self.dir, "biff4.xls")
        with open(path, "wb") as handle:
            handle.write(struct.pack("<HHHH", 0x0409, 6, 0, 0x10) + b"\0\0")
        result = subprocess.run([XLSTOOL, "roundtrip", path, path + ".out"], capture_output=True, text=True,
                                timeout=120)
        self.assertEqual(result.returncode, 1)
        self.assertIn("Excel 2.x to 4.0 workbook (BIFF2 to BIFF4)", result.stderr)


if __name__ == "__main__":
    unittest.main()
