"""`xlstool from-tsv`: a tab-separated table exported through the grid
exporter, each cell typed from its text, read back with xlrd."""

import os
import shutil
import subprocess
import tempfile
import unittest

import xlrd

XLSTOOL = os.environ.get("XLSTOOL", "")

TABLE = (
    "序号\t日期\t经手人\t耗时\t比例\t标记\t费用\n"
    "12\t2024-01-05 10:30:00\t张三\t1,234.5\t50%\tTRUE\t¥12.50\n"
    "11\t9:30\t  abc  \t1e5\t12.5%\tfalse\t\n"
)


class FromTsvTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="from-tsv-")
        self.tsv = os.path.join(self.dir, "in.tsv")
        with open(self.tsv, "w", encoding="utf-8") as f:
            f.write(TABLE)
        self.out = os.path.join(self.dir, "out.xls")
        env = dict(os.environ, LC_ALL="C", LANG="C")
        result = subprocess.run([XLSTOOL, "from-tsv", self.tsv, self.out, "--header"],
                                capture_output=True, text=True, timeout=120, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.book = xlrd.open_workbook(self.out, formatting_info=True)
        self.sheet = self.book.sheet_by_index(0)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def cell(self, row, col):
        return self.sheet.cell(row, col)

    def number_format(self, row, col):
        xf = self.book.xf_list[self.cell(row, col).xf_index]
        return self.book.format_map[xf.format_key].format_str

    def test_header_row_holds_the_titles(self):
        self.assertEqual(self.sheet.name, "Sheet1")
        self.assertEqual(self.sheet.row_values(0), ["序号", "日期", "经手人", "耗时", "比例", "标记", "费用"])

    def test_numbers_percentages_exponents_and_currency(self):
        self.assertEqual(self.cell(1, 0).ctype, xlrd.XL_CELL_NUMBER)
        self.assertEqual(self.cell(1, 0).value, 12.0)
        self.assertEqual(self.cell(1, 3).value, 1234.5)
        self.assertEqual(self.cell(1, 4).value, 0.5)
        self.assertEqual(self.number_format(1, 4), "0%")
        self.assertEqual(self.cell(2, 4).value, 0.125)
        self.assertEqual(self.number_format(2, 4), "0.00%")
        self.assertEqual(self.cell(2, 3).value, 100000.0)
        self.assertEqual(self.number_format(2, 3), "0.00E+00")
        self.assertEqual(self.cell(1, 6).value, 12.5)
        self.assertEqual(self.number_format(1, 6), "¥###,###.00;[Red]¥-###,###.00")

    def test_dates_times_booleans_and_texts(self):
        posted = self.cell(1, 1)
        self.assertEqual(posted.ctype, xlrd.XL_CELL_DATE)
        self.assertEqual(xlrd.xldate_as_tuple(posted.value, self.book.datemode), (2024, 1, 5, 10, 30, 0))
        self.assertEqual(self.number_format(1, 1), "yyyy/M/d H:mm")
        time = self.cell(2, 1)
        self.assertEqual(time.ctype, xlrd.XL_CELL_DATE)
        self.assertAlmostEqual(time.value, 9.5 / 24)
        self.assertEqual(self.cell(1, 5).ctype, xlrd.XL_CELL_BOOLEAN)
        self.assertEqual(self.cell(1, 5).value, 1)
        self.assertEqual(self.cell(2, 5).value, 0)
        self.assertEqual(self.cell(2, 2).value, "  abc  ")
        self.assertEqual(self.cell(1, 2).value, "张三")

    def test_empty_field_is_a_formatted_blank(self):
        blank = self.cell(2, 6)
        self.assertEqual(blank.ctype, xlrd.XL_CELL_BLANK)
        self.assertEqual(self.book.xf_list[blank.xf_index].alignment.hor_align, 1)  # left

    def convert(self, source, header=True):
        """Runs from-tsv on `source` and returns the sheet it wrote."""
        out = os.path.join(self.dir, os.path.basename(source) + ".xls")
        args = [XLSTOOL, "from-tsv", source, out] + (["--header"] if header else [])
        result = subprocess.run(args, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return xlrd.open_workbook(out).sheet_by_index(0)

    def convert_text(self, name, text):
        source = os.path.join(self.dir, name)
        with open(source, "wb") as f:
            f.write(text.encode("utf-8"))
        return self.convert(source)

    def test_line_ends_blank_and_short_lines(self):
        # CRLF and LF ends, a blank line kept as an empty row, a short line
        # padded with blanks, and a last line without a line end.
        sheet = self.convert_text("lines.tsv", "a\tb\tc\r\n1\t2\t3\r\n\nx\n7\t8")
        self.assertEqual(sheet.nrows, 5)
        self.assertEqual(sheet.row_values(0), ["a", "b", "c"])
        self.assertEqual(sheet.row_values(1), [1.0, 2.0, 3.0])
        self.assertEqual(sheet.row_values(2), ["", "", ""])
        self.assertEqual(sheet.row_values(3), ["x", "", ""])
        self.assertEqual(sheet.row_values(4), [7.0, 8.0, ""])

    def test_a_later_wider_line_widens_the_table(self):
        # The widest line sets the columns; the titles line is padded.
        sheet = self.convert_text("wide.tsv", "a\tb\n1\n2\t3\t4\tfour\n")
        self.assertEqual(sheet.nrows, 3)
        self.assertEqual(sheet.row_values(0), ["a", "b", "", ""])
        self.assertEqual(sheet.row_values(1), [1.0, "", "", ""])
        self.assertEqual(sheet.row_values(2), [2.0, 3.0, 4.0, "four"])

    def test_a_file_that_reports_no_size_is_read_whole(self):
        # Files under /proc report a size of 0 yet have lines ("Name:\txlstool").
        sheet = self.convert("/proc/self/status", header=False)
        self.assertGreater(sheet.nrows, 10)
        self.assertEqual(sheet.cell_value(0, 0), "Name:")

    def test_missing_input_or_a_folder_fails_cleanly(self):
        folder = os.path.join(self.dir, "folder.tsv")
        os.mkdir(folder)
        for source in (os.path.join(self.dir, "none.tsv"), folder):
            with self.subTest(source=source):
                result = subprocess.run([XLSTOOL, "from-tsv", source, os.path.join(self.dir, "x.xls")],
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 1)
                self.assertIn("Can't open the file", result.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.dir, "x.xls")))


if __name__ == "__main__":
    unittest.main()
