"""Defined names of Excel 5.0/95 workbooks: Gnumeric's ssconvert writes a
workbook of the tests (in Gnumeric's own XML) as BIFF5 with global, local
and built-in names over one sheet, several sheets and none, names that use
names, an 8-bit text, and a name that calls an add-in function. xlstool
saves it as BIFF8; xlrd and LibreOffice read the same names from the saved
file as from the BIFF5 one, and the names that cannot be carried over are
named on standard error."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zipfile
from xml.sax.saxutils import escape

import olefile
import xlrd

sys.path.insert(0, os.path.dirname(__file__))
from office_readers import libreoffice_convert  # noqa: E402

XLSTOOL = os.environ.get("XLSTOOL", "")

# (name, formula) of the workbook; then the names of sheet 1.
NAMES = [
    ("Total", "Sheet1!$A$1:$A$3"),
    ("Cell", "Data!$B$2"),
    ("Both", "Sheet1:Data!$A$1"),
    ("Rate", "0.5"),
    ("Calc", "SUM(Sheet1!$A$1:$A$3)*Rate"),
    ("Words", '"h\u00e9llo"'),
    ("Pick", "IF(Rate>0,Sheet1!$A$1,Data!$B$2)"),
    ("Two", "(Sheet1!$A$1:$A$2,Data!$B$2)"),
    ("Relative", "Data!B2"),
]
# A second workbook adds these: an add-in function for BIFF5, and a name
# that uses it. (xlrd cannot read that BIFF5 file.)
ADD_IN_NAMES = [("Week", "ISOWEEKNUM(40000)"), ("WeekTwice", "Week*2")]
LOCAL_NAMES = [("Here", "Sheet1!$A$2")]
LEFT_OUT = {
    'name "Week" (its formula refers to a name of another workbook or an add-in)',
    'name "WeekTwice" (its formula refers to the name "Week", which is left out)',
}


def gnumeric_names(names):
    return "".join(f"<gnm:Name><gnm:name>{name}</gnm:name><gnm:value>{escape(value)}</gnm:value>"
                   "<gnm:position>A1</gnm:position></gnm:Name>" for name, value in names)


def gnumeric_workbook(names):
    cells = "".join(f'<gnm:Cell Row="{r}" Col="0" ValueType="40">{r + 1}</gnm:Cell>' for r in range(3))
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">
  <gnm:SheetNameIndex><gnm:SheetName>Sheet1</gnm:SheetName><gnm:SheetName>Data</gnm:SheetName></gnm:SheetNameIndex>
  <gnm:Names>{gnumeric_names(names)}</gnm:Names>
  <gnm:Sheets>
    <gnm:Sheet><gnm:Name>Sheet1</gnm:Name><gnm:MaxCol>1</gnm:MaxCol><gnm:MaxRow>2</gnm:MaxRow>
      <gnm:Names>{gnumeric_names(LOCAL_NAMES)}</gnm:Names><gnm:Cells>{cells}</gnm:Cells></gnm:Sheet>
    <gnm:Sheet><gnm:Name>Data</gnm:Name><gnm:MaxCol>1</gnm:MaxCol><gnm:MaxRow>1</gnm:MaxRow>
      <gnm:Cells><gnm:Cell Row="1" Col="1" ValueType="40">7</gnm:Cell></gnm:Cells></gnm:Sheet>
  </gnm:Sheets>
</gnm:Workbook>
"""


def xlrd_names(path):
    """(name, scope, built-in) -> formula text, as xlrd evaluates it."""
    book = xlrd.open_workbook(path)
    return {(n.name, n.scope, n.builtin): n.result.text if n.result else None for n in book.name_obj_list}


def libreoffice_names(xlsx):
    """(name, sheet) -> formula, as LibreOffice writes the names into xlsx.
    LibreOffice reads a BIFF5 name used before its own NAME record as an
    empty one besides the real one: the empty one is not counted."""
    with zipfile.ZipFile(xlsx) as archive:
        root = ET.fromstring(archive.read("xl/workbook.xml"))
    names = {}
    for node in root.iter("{http://schemas.openxmlformats.org/spreadsheetml/2006/main}definedName"):
        key = (node.get("name"), node.get("localSheetId"))
        names[key] = node.text or names.get(key, "")
    return names


def bof_version(path, stream):
    with olefile.OleFileIO(path) as ole:
        return struct.unpack_from("<HHH", ole.openstream(stream).read(6))[2]


@unittest.skipUnless(XLSTOOL and shutil.which("ssconvert"), "XLSTOOL or ssconvert missing")
class Biff5NamesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="biff5-names-")
        cls.fixtures = {}  # kind -> (BIFF5 file, saved file, xlstool's standard error)
        for kind, names in (("plain", NAMES), ("add-in", NAMES + ADD_IN_NAMES)):
            source = os.path.join(cls.dir, f"{kind}.gnumeric")
            with open(source, "w", encoding="utf-8") as handle:
                handle.write(gnumeric_workbook(names))
            biff5 = os.path.join(cls.dir, f"{kind}-biff5.xls")
            subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:excel_biff7", source, biff5], check=True,
                           capture_output=True, timeout=300)
            saved = os.path.join(cls.dir, f"{kind}-saved.xls")
            result = subprocess.run([XLSTOOL, "roundtrip", biff5, saved], capture_output=True, text=True,
                                    timeout=120)
            if result.returncode != 0:
                raise AssertionError(result.stderr)
            cls.fixtures[kind] = (biff5, saved, result.stderr)
        lo_dir = os.path.join(cls.dir, "lo")
        os.mkdir(lo_dir)
        cls.libreoffice = libreoffice_convert([path for biff5, saved, _ in cls.fixtures.values()
                                               for path in (biff5, saved)], lo_dir)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_fixtures_are_biff5_and_the_saves_biff8(self):
        for kind, (biff5, saved, _) in self.fixtures.items():
            with self.subTest(kind=kind):
                self.assertEqual(bof_version(biff5, "Book"), 0x0500)
                self.assertEqual(bof_version(saved, "Workbook"), 0x0600)

    def test_xlrd_reads_the_same_names_from_the_save(self):
        biff5, saved, _ = self.fixtures["plain"]
        names = xlrd_names(saved)
        self.assertEqual(names, xlrd_names(biff5))
        self.assertEqual(names[("Calc", -1, 0)], "SUM(Sheet1!$A$1:$A$3)*Rate")
        self.assertEqual(names[("Both", -1, 0)], "Sheet1:Data!$A$1")
        self.assertEqual(names[("Words", -1, 0)], '"h\u00e9llo"')
        self.assertEqual(names[("Here", 0, 0)], "Sheet1!$A$2")
        # Gnumeric writes a Sheet_Title and a Print_Area for each sheet.
        self.assertEqual(names[("Sheet_Title", 1, 1)], '"Data"')

    def test_names_that_use_an_add_in_are_left_out_and_the_rest_kept(self):
        _, saved, _ = self.fixtures["add-in"]
        _, plain, _ = self.fixtures["plain"]
        self.assertEqual(xlrd_names(saved), xlrd_names(plain))

    def test_libreoffice_reads_the_same_names(self):
        for kind, (biff5, saved, _) in self.fixtures.items():
            with self.subTest(kind=kind):
                original = libreoffice_names(self.libreoffice[biff5])
                names = libreoffice_names(self.libreoffice[saved])
                for name, _ in ADD_IN_NAMES if kind == "add-in" else ():
                    original.pop((name, None))
                self.assertEqual(names, original)
                self.assertEqual(names[("Relative", None)], "Data!B2")
                self.assertEqual(names[("Here", "0")], "Sheet1!$A$2")

    def test_names_left_out_are_named_on_standard_error(self):
        for kind, (biff5, _, stderr) in self.fixtures.items():
            with self.subTest(kind=kind):
                prefix = f"xlstool roundtrip: {biff5}: left out: "
                left_out = {line[len(prefix):] for line in stderr.splitlines() if line.startswith(prefix)}
                self.assertEqual({line for line in left_out if line.startswith("name ")},
                                 LEFT_OUT if kind == "add-in" else set(), stderr)


if __name__ == "__main__":
    unittest.main()
