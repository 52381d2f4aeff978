"""The embedded template as the independent readers see it: xlstool template
writes the committed bytes; python3-xlrd opens it as one empty sheet
"Sheet1"; python3-olefile finds the three streams and the property sets;
its skeleton (xlstool copy) is the 14,336-byte layout."""

import datetime
import os
import subprocess
import tempfile
import unittest

import olefile
import xlrd

XLSTOOL = os.environ.get("XLSTOOL", "xlstool")
SOURCE = os.environ.get("WR_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))


class TemplateTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.tmp.name, "template.xls")
        subprocess.run([XLSTOOL, "template", self.path], check=True)

    def tearDown(self):
        self.tmp.cleanup()

    def test_bytes_are_the_resource(self):
        with open(self.path, "rb") as a, open(os.path.join(SOURCE, "resources", "empty_workbook.xls"), "rb") as b:
            data = a.read()
            self.assertEqual(data, b.read())
        self.assertEqual(len(data), 13824)

    def test_xlrd_opens_it(self):
        book = xlrd.open_workbook(self.path, formatting_info=True)
        self.assertEqual(book.sheet_names(), ["Sheet1"])
        sheet = book.sheet_by_index(0)
        self.assertEqual((sheet.nrows, sheet.ncols), (0, 0))
        self.assertEqual(book.datemode, 0)
        self.assertEqual(len(book.xf_list), 21)
        self.assertEqual(book.font_list[0].name, "Arial")
        self.assertEqual(book.format_map[5].format_str, '"$U"\\ #,##0;"$U"\\ \\-#,##0')
        self.assertEqual(book.user_name, "vex")

    def test_olefile_reads_streams_and_properties(self):
        with olefile.OleFileIO(self.path) as ole:
            self.assertEqual(sorted(ole.listdir()),
                             [["\x05DocumentSummaryInformation"], ["\x05SummaryInformation"], ["Workbook"]])
            for name in ole.listdir():
                self.assertEqual(ole.get_size(name[0]), 4096)
            self.assertEqual(ole.root.clsid, "00020820-0000-0000-C000-000000000046")
            meta = ole.get_metadata()
            self.assertEqual(meta.author, b"a")
            self.assertEqual(meta.last_saved_by, b"a")
            self.assertEqual(meta.company, b"a")
            self.assertEqual(meta.creating_application, b"Microsoft Excel")
            self.assertEqual(meta.create_time, datetime.datetime(2003, 8, 27, 16, 40, 13))
            self.assertEqual(meta.last_saved_time, datetime.datetime(2003, 8, 27, 16, 41, 24))

    def test_dump_lists_directory_and_records(self):
        run = subprocess.run([XLSTOOL, "dump", self.path], check=True, capture_output=True, text=True)
        lines = run.stdout.splitlines()
        self.assertIn("   1  stream               0       4096  Workbook", lines)
        self.assertIn("   2  stream               8       4096  \\x05SummaryInformation", lines)
        records = [l.split() for l in lines if l.strip().split(" ")[0].isdigit() and "0x" in l]
        self.assertEqual(len(records), 94)
        self.assertEqual(records[0], ["0", "0x0809", "BOF", "16"])
        self.assertEqual(records[62], ["1356", "0x0085", "BOUNDSHEET", "14"])
        self.assertEqual(records[-1], ["1700", "0x000A", "EOF", "0"])
        self.assertEqual(lines[-1].split(), ["1704", "zero", "padding,", "2392", "bytes"])

    def test_skeleton_layout(self):
        skeleton = os.path.join(self.tmp.name, "skeleton.xls")
        subprocess.run([XLSTOOL, "copy", self.path, skeleton], check=True)
        self.assertEqual(os.path.getsize(skeleton), 14336)
        with open(self.path, "rb") as f:
            template_workbook = f.read()[512:512 + 4096]
        with olefile.OleFileIO(skeleton) as ole:
            self.assertEqual(ole.openstream("Workbook").read(), template_workbook)
            self.assertEqual(ole.get_metadata().author, b"a")
            # The Workbook chain: sectors 17-24 hold the data; sector 25, the
            # zero sector after it, belongs to no chain.
            chain = [ole.fat[s] for s in range(17, 26)]
            self.assertEqual(chain, list(range(18, 25)) + [olefile.ENDOFCHAIN, olefile.FREESECT])
        self.assertEqual(xlrd.open_workbook(skeleton).sheet_names(), ["Sheet1"])


if __name__ == "__main__":
    unittest.main()
