"""`weekly-report export` read back by independent readers: python3-xlrd
(values, cell types, number formats, alignment, font), the npm package xlsx
and LibreOffice headless (converted to CSV)."""

import csv
import datetime
import json
import os
import shutil
import sqlite3
import subprocess
import tempfile
import unittest

import xlrd

WEEKLY_REPORT = os.environ["WEEKLY_REPORT"]
TITLES = ["序号", "日期", "经手人", "项目名称", "处理方式", "", "", "耗时", "后续计划"]

# sdate, sfabr, xiangmmc, jiesr, chulfs, houxjh, haos, wentigl, sfgd, sfwc
ROWS = [
    ("2026-12-14 09:05:00", "张三", "客户A 安装调试", "李四", "现场更换主板", "下周回访", "2.5", "安装调试", 0, 1),
    ("2026-12-15 14:30:00", "王五", "<script>alert(1)</script>", "赵六", "远程指导", "", "3", "故障处理", 1, 0),
    ("2026-12-16 08:00:00", "alice", 'Project "X"; DROP TABLE zhoubao;--', "bob", "TRUE", "无", "", "产品质量", 0, 0),
]


def ole_serial(text):
    moment = datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S")
    return (moment - datetime.datetime(1899, 12, 30)).total_seconds() / 86400.0


class ReportExportTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="wr-export-")
        self.db = os.path.join(self.dir, "report.sqlite")
        self.out = os.path.join(self.dir, "11.xls")
        # C locale: the export uses the Chinese desktop settings (short date yyyy/M/d, time H:mm).
        self.env = dict(os.environ, LC_ALL="C", LANG="C")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def export(self, *options):
        if os.path.exists(self.out):
            os.remove(self.out)
        subprocess.run([WEEKLY_REPORT, "--db-url", "sqlite:" + self.db, "--log-level", "warn", "export",
                        "--out", self.out, *options], check=True, env=self.env, timeout=120)
        return xlrd.open_workbook(self.out, formatting_info=True)

    def insert_rows(self):
        with sqlite3.connect(self.db) as db:
            db.executemany("INSERT INTO zhoubao (sdate, sfabr, xiangmmc, jiesr, chulfs, houxjh, haos, wentigl, "
                           "sfgd, sfwc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", ROWS)

    def test_empty_table_gives_the_header_row_only(self):
        book = self.export()  # also creates the tables
        sheet = book.sheet_by_index(0)
        self.assertEqual(book.sheet_names(), ["Sheet1"])
        self.assertEqual(sheet.nrows, 1)
        self.assertEqual([sheet.cell_value(0, c) for c in range(9)], TITLES)
        self.assertEqual(sheet.cell_type(0, 5), xlrd.XL_CELL_EMPTY)

    def test_three_rows_come_out_typed_newest_first(self):
        self.export()
        self.insert_rows()
        book = self.export()
        sheet = book.sheet_by_index(0)
        self.assertEqual(sheet.nrows, 4)

        def number_format(row, col):
            xf = book.xf_list[sheet.cell_xf_index(row, col)]
            return book.format_map[xf.format_key].format_str

        for row, (record_id, source) in enumerate(zip((3, 2, 1), reversed(ROWS)), start=1):
            sdate, sfabr, xiangmmc, jiesr, chulfs, houxjh, haos = source[:7]
            with self.subTest(row=row):
                self.assertEqual((sheet.cell_type(row, 0), sheet.cell_value(row, 0)), (xlrd.XL_CELL_NUMBER, record_id))
                self.assertEqual(sheet.cell_type(row, 1), xlrd.XL_CELL_DATE)
                self.assertAlmostEqual(sheet.cell_value(row, 1), ole_serial(sdate), places=6)
                self.assertEqual(number_format(row, 1), "yyyy/M/d H:mm")
                self.assertEqual(sheet.cell_value(row, 2), jiesr)
                self.assertEqual(sheet.cell_value(row, 3), xiangmmc)
                self.assertEqual(sheet.cell_value(row, 5), "详细信息")
                self.assertEqual(sheet.cell_value(row, 6), "测试")
                if haos:
                    self.assertEqual((sheet.cell_type(row, 7), sheet.cell_value(row, 7)),
                                     (xlrd.XL_CELL_NUMBER, float(haos)))
                else:
                    self.assertEqual(sheet.cell_type(row, 7), xlrd.XL_CELL_BLANK)  # formatted, no value
                for col in range(9):
                    xf = book.xf_list[sheet.cell_xf_index(row, col)]
                    font = book.font_list[xf.font_index]
                    self.assertEqual(xf.alignment.hor_align, 1, (row, col))  # left
                    self.assertEqual((font.name, font.height), ("Arial", 200), (row, col))
        # "TRUE" in any letter case reads as a Boolean; other texts stay text.
        self.assertEqual((sheet.cell_type(1, 4), sheet.cell_value(1, 4)), (xlrd.XL_CELL_BOOLEAN, 1))
        self.assertEqual(sheet.cell_value(2, 4), "远程指导")

        self.check_with_sheetjs()
        self.check_with_libreoffice()

    def test_a_stored_text_longer_than_a_cell_is_exported_cut(self):
        self.export()
        emoji = "\U0001F600"  # two UTF-16 units
        names = ["项" * 100000, "a" * 32766 + emoji + "b" * 10]
        with sqlite3.connect(self.db) as db:
            db.executemany("INSERT INTO zhoubao (sdate, sfabr, xiangmmc) VALUES ('2026-12-14 09:05:00', 'x', ?)",
                           [(name,) for name in names])
        sheet = self.export().sheet_by_index(0)
        self.assertEqual(sheet.nrows, 3)
        # Newest first; the pair that the cut would split is left out whole.
        self.assertEqual(sheet.cell_value(1, 3), "a" * 32766)
        self.assertEqual(sheet.cell_value(2, 3), "项" * 32767)

    def test_locale_settings_change_the_exported_cells(self):
        self.export()
        with sqlite3.connect(self.db) as db:
            db.execute("INSERT INTO zhoubao (sdate, sfabr, xiangmmc, haos) VALUES ('2026-12-14 09:05:00', 'x', 'p', '€3')")
        settings = os.path.join(self.dir, "settings.toml")

        def cells(locale_section):
            with open(settings, "w", encoding="utf-8") as handle:
                handle.write("[locale]\n" + locale_section)
            book = self.export("--config", settings)
            sheet = book.sheet_by_index(0)
            result = []
            for col in (1, 7):
                xf = book.xf_list[sheet.cell_xf_index(1, col)]
                result.append((sheet.cell_type(1, col), sheet.cell_value(1, col),
                               book.format_map[xf.format_key].format_str))
            return result

        date, hours = cells("")
        self.assertEqual(date[0], xlrd.XL_CELL_DATE)
        self.assertEqual(date[2], "yyyy/M/d H:mm")
        self.assertEqual(hours[:2], (xlrd.XL_CELL_TEXT, "€3"))  # "¥" is the currency here

        date, hours = cells('short_date_format = "d.M.yyyy"\ndate_separator = "."\ncurrency_string = "€"\n')
        self.assertEqual(date[0], xlrd.XL_CELL_DATE)
        self.assertAlmostEqual(date[1], ole_serial("2026-12-14 09:05:00"), places=6)
        self.assertEqual(date[2], "d.M.yyyy H:mm")
        self.assertEqual(hours[:2], (xlrd.XL_CELL_NUMBER, 3.0))
        self.assertIn("€", hours[2])

    def check_with_sheetjs(self):
        script = ("const X=require('xlsx');const b=X.readFile(process.argv[1]);"
                  "console.log(JSON.stringify(X.utils.sheet_to_json(b.Sheets[b.SheetNames[0]],"
                  "{header:1,defval:'',raw:true})));")
        result = subprocess.run(["node", "-e", script, self.out], check=True, capture_output=True, text=True,
                                timeout=120)
        rows = json.loads(result.stdout)
        self.assertEqual(rows[0][:5], TITLES[:5])
        self.assertEqual(rows[1][0], 3)
        self.assertEqual(rows[2][3], "<script>alert(1)</script>")
        self.assertEqual(rows[3][3], "客户A 安装调试")
        self.assertEqual(rows[3][7], 2.5)

    def check_with_libreoffice(self):
        soffice = shutil.which("soffice") or shutil.which("libreoffice")
        if soffice is None:
            if os.environ.get("CI"):
                self.fail("LibreOffice is not installed")
            self.skipTest("LibreOffice is not installed")
        profile = tempfile.mkdtemp(prefix="lo-profile-", dir=self.dir)
        outdir = os.path.join(self.dir, "csv")
        subprocess.run([soffice, "--headless", "-env:UserInstallation=file://" + profile,
                        "--infilter=MS Excel 97", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76",
                        "--outdir", outdir, self.out], check=True, capture_output=True, timeout=180)
        with open(os.path.join(outdir, "11.csv"), encoding="utf-8") as handle:
            rows = list(csv.reader(handle))
        self.assertEqual(rows[0][:5], TITLES[:5])
        self.assertEqual(rows[1][0], "3")
        self.assertEqual(rows[1][3], 'Project "X"; DROP TABLE zhoubao;--')
        self.assertEqual(rows[3][1], "2026/12/14 9:05")
        self.assertEqual(rows[3][4], "现场更换主板")


if __name__ == "__main__":
    unittest.main()
