"""Columns fitted by `xlstool edit ... autofit:A:I` on the export of a fixed
report table made with `[export] fit_columns = false`, and by the export
itself with the setting as it ships (on), read back by independent readers:
python3-xlrd reads each column's width against the longest text the column
shows, LibreOffice headless prints the sheet to PDF and pdftotext reads it
back (no "###", every project name whole), and olefile shows that nothing
but the column information changed."""

import datetime
import os
import shutil
import sqlite3
import struct
import subprocess
import tempfile
import unicodedata
import unittest

import olefile
import xlrd

WEEKLY_REPORT = os.environ.get("WEEKLY_REPORT", "")
XLSTOOL = os.environ.get("XLSTOOL", "")
IN_CI = os.environ.get("CI") == "true"
MIN_CHARS, MAX_CHARS, ROOM = 2, 60, 1
COLINFO = 0x007D

LONG_PLAN = "下周一去现场复查电池组的内阻并出具报告，同时联系厂家确认更换周期与备件到货时间，" * 2
# sdate, sfabr, xiangmmc, jiesr, chulfs, houxjh, haos, wentigl, sfgd, sfwc
ROWS = [
    ("2026-12-14 09:05:00", "张三", "客户A 安装调试", "李四", "现场更换主板", "下周回访", "2.5", "安装调试", 0, 1),
    ("2026-12-15 14:30:00", "王五", "华东区域数据中心机房UPS电源系统扩容改造工程（二期）", "赵六",
     "远程指导\n第二行说明较长一些", LONG_PLAN, "3", "故障处理", 1, 0),
    ("2026-12-16 08:00:00", "alice", "WWW MMM Project Alpha-Omega", "bob", "TRUE", "无", "", "产品质量", 0, 0),
    ("2026-12-17 23:59:00", "钱七", "项目12345678", "孙八", "已处理", "", "12.75", "项目管理", 0, 1),
]
PROJECT_NAMES = [row[2] for row in ROWS]


def display_width(text):
    """(least, most) digit widths of the widest line of `text`: wide characters
    are two digits and digits one; other narrow characters lie between a
    quarter and two digits, whatever the font."""
    least = most = 0.0
    for line in text.split("\n"):
        low = high = 0.0
        for ch in line:
            if unicodedata.east_asian_width(ch) in "WF":
                low += 2
                high += 2
            elif ch.isdigit():
                low += 1
                high += 1
            else:
                low += 0.25
                high += 2
        least, most = max(least, low), max(most, high)
    return least, most


def shown_text(book, sheet, row, col):
    """The text a cell shows, for the formats the export writes: General
    numbers, the date-time format yyyy/M/d H:mm, Booleans and texts."""
    cell = sheet.cell(row, col)
    if cell.ctype == xlrd.XL_CELL_TEXT:
        return cell.value
    if cell.ctype == xlrd.XL_CELL_BOOLEAN:
        return "TRUE" if cell.value else "FALSE"
    if cell.ctype == xlrd.XL_CELL_DATE:
        y, m, d, hh, mm, _ = xlrd.xldate_as_tuple(cell.value, book.datemode)
        return f"{y}/{m}/{d} {hh}:{mm:02d}"
    if cell.ctype == xlrd.XL_CELL_NUMBER:
        return ("%.10g" % cell.value)
    return ""


def records(path):
    """The Workbook stream of `path` as (id, body) pairs, without the zero
    bytes that pad a short stream out of the mini stream."""
    ole = olefile.OleFileIO(path)
    try:
        data = ole.openstream("Workbook").read()
    finally:
        ole.close()
    out, pos = [], 0
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from("<HH", data, pos)
        out.append((rid, data[pos + 4:pos + 4 + size]))
        pos += 4 + size
    while out and out[-1] == (0, b""):
        out.pop()
    return out


def pdf_text(xls, outdir):
    """The text LibreOffice headless prints of `xls`, read by pdftotext."""
    profile = tempfile.mkdtemp(prefix="lo-profile-")
    try:
        subprocess.run([shutil.which("soffice"), "--headless", "--norestore",
                        f"-env:UserInstallation=file://{profile}", "--convert-to", "pdf", "--outdir", outdir, xls],
                       check=True, capture_output=True, timeout=300)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    pdf = os.path.join(outdir, os.path.splitext(os.path.basename(xls))[0] + ".pdf")
    return subprocess.run(["pdftotext", pdf, "-"], check=True, capture_output=True, text=True, timeout=120).stdout


class AutofitReadersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not (WEEKLY_REPORT and XLSTOOL):
            if IN_CI:
                raise AssertionError("WEEKLY_REPORT and XLSTOOL must be set")
            raise unittest.SkipTest("WEEKLY_REPORT or XLSTOOL not set")
        cls.dir = tempfile.mkdtemp(prefix="wr-autofit-")
        db = os.path.join(cls.dir, "report.sqlite")
        cls.export = os.path.join(cls.dir, "11.xls")
        # C locale: the export uses the Chinese desktop settings (short date yyyy/M/d, time H:mm).
        env = dict(os.environ, LC_ALL="C", LANG="C")
        command = [WEEKLY_REPORT, "--db-url", "sqlite:" + db, "--log-level", "warn", "export", "--out"]
        subprocess.run(command + [cls.export], check=True, env=env, timeout=120)  # creates the tables
        with sqlite3.connect(db) as conn:
            conn.executemany("INSERT INTO zhoubao (sdate, sfabr, xiangmmc, jiesr, chulfs, houxjh, haos, wentigl, "
                             "sfgd, sfwc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", ROWS)
        os.remove(cls.export)
        unfitted = dict(env, WEEKLY_REPORT_EXPORT_FIT_COLUMNS="false")
        subprocess.run(command + [cls.export], check=True, env=unfitted, timeout=120)
        cls.exported_fitted = os.path.join(cls.dir, "exported-fitted.xls")
        subprocess.run(command + [cls.exported_fitted], check=True, env=env, timeout=120)
        cls.plain = os.path.join(cls.dir, "plain.xls")
        cls.fitted = os.path.join(cls.dir, "fitted.xls")
        cls.rows = os.path.join(cls.dir, "rows.xls")
        for out, ops in ((cls.plain, []), (cls.fitted, ["autofit:A:I"]), (cls.rows, ["autofit:A:I", "autofit-rows:1:5"])):
            subprocess.run([XLSTOOL, "edit", cls.export, out, *ops], check=True, capture_output=True, timeout=120)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_widths_follow_the_longest_displayed_text(self):
        for path in (self.fitted, self.exported_fitted):
            with self.subTest(path=os.path.basename(path)):
                self.check_widths(path)

    def check_widths(self, path):
        book = xlrd.open_workbook(path, formatting_info=True)
        sheet = book.sheet_by_index(0)
        self.assertEqual(sheet.nrows, len(ROWS) + 1)
        for col in range(9):
            texts = [shown_text(book, sheet, row, col) for row in range(sheet.nrows)]
            least, most = max(display_width(t) for t in texts)[0], max(display_width(t)[1] for t in texts)
            width = sheet.colinfo_map[col].width / 256
            with self.subTest(col=col, texts=texts):
                self.assertGreaterEqual(width, min(MAX_CHARS, max(MIN_CHARS, least + ROOM)) - 0.01)
                self.assertLessEqual(width, min(MAX_CHARS, max(MIN_CHARS, most + ROOM)) + 0.01)
        # Columns whose widest texts are digits and wide characters only have exact widths.
        exact = {0: "序号", 5: "详细信息", 6: "测试", 2: "经手人"}
        for col, text in exact.items():
            with self.subTest(col=col):
                self.assertAlmostEqual(sheet.colinfo_map[col].width / 256, display_width(text)[0] + ROOM, places=2)
        self.assertAlmostEqual(sheet.colinfo_map[8].width / 256, MAX_CHARS, places=2)  # the long plan

    def test_only_the_column_information_changes(self):
        plain = [r for r in records(self.plain) if r[0] != COLINFO]
        fitted = records(self.fitted)
        self.assertEqual([r for r in fitted if r[0] != COLINFO], plain)
        self.assertGreater(sum(1 for r in fitted if r[0] == COLINFO), 0)
        with open(self.export, "rb") as a, open(self.plain, "rb") as b:
            self.assertEqual(a.read(), b.read())  # an edit without ops keeps the export's bytes

    def test_the_export_fits_its_columns_as_the_autofit_does(self):
        self.assertEqual(records(self.exported_fitted), records(self.fitted))
        unfitted = [r for r in records(self.export) if r[0] != COLINFO]
        self.assertEqual([r for r in records(self.exported_fitted) if r[0] != COLINFO], unfitted)
        self.assertEqual([r for r in records(self.export) if r[0] == COLINFO], [])

    def test_wrapped_rows_get_their_lines(self):
        sheet = xlrd.open_workbook(self.rows, formatting_info=True).sheet_by_index(0)
        heights = {r: info.height for r, info in sheet.rowinfo_map.items()}
        line_feed_row = 1 + [i for i, row in enumerate(reversed(ROWS)) if "\n" in row[4]][0]
        self.assertEqual(heights[line_feed_row], 2 * 255)
        self.assertEqual(heights[0], 255)

    def test_libreoffice_prints_no_hashes_and_every_project_name_whole(self):
        if not (shutil.which("soffice") and shutil.which("pdftotext")):
            if IN_CI:
                raise AssertionError("LibreOffice and pdftotext (poppler-utils) are needed")
            self.skipTest("no LibreOffice or pdftotext")
        for path in (self.fitted, self.exported_fitted):
            fitted = pdf_text(path, self.dir)
            self.assertNotIn("###", fitted)
            for name in PROJECT_NAMES:
                with self.subTest(path=os.path.basename(path), name=name):
                    self.assertIn(name, fitted)
            self.assertIn("2026/12/17 23:59", fitted)
        # The check sees the fault it is for: the export as it is shows its dates as ###.
        self.assertIn("###", pdf_text(self.export, self.dir))


if __name__ == "__main__":
    unittest.main()
