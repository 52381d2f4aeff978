"""A table that fills one sheet exactly (65,535 records under the header row)
exported by `xlstool from-tsv --header` gives the bytes the one-sheet export
has always given: its SHA-256 was recorded from the engine before records
could continue on a second sheet. The records mix every kind of cell the
export writes: numbers, dates, times, Booleans, percentages, empty cells,
repeated and unique texts."""

import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

XLSTOOL = os.environ.get("XLSTOOL", "")
RECORDS = 65535
EXPECTED_SHA256 = "e96e18453507ae7eb1a416f0189e6e5af9b936f36b31e0e39055bdb3143328af"


def table():
    lines = ["序号\t日期\t经手人\t项目名称\t处理方式\t链接\t按钮\t耗时\t后续计划"]
    for i in range(RECORDS):
        lines.append("\t".join([
            str(RECORDS - i),
            "2024-%02d-%02d %02d:%02d:00" % (i % 12 + 1, i % 28 + 1, i % 24, i % 60),
            "经手人%d" % (i % 30),
            "项目 %d" % (i % 977),
            "处理 <br> %d" % i if i % 5 == 0 else "",
            "详细信息",
            "TRUE" if i % 7 == 0 else "测试",
            "%d.%d" % (i % 9, i % 10) if i % 3 else "%d%%" % (i % 100),
            "跟进 %d" % i if i % 2 else "9:%02d" % (i % 60),
        ]))
    return "\n".join(lines) + "\n"


class FullSheetBytesTest(unittest.TestCase):
    def test_a_full_sheet_keeps_the_one_sheet_bytes(self):
        work = tempfile.mkdtemp(prefix="full-sheet-")
        try:
            tsv = os.path.join(work, "in.tsv")
            with open(tsv, "w", encoding="utf-8") as f:
                f.write(table())
            out = os.path.join(work, "full.xls")
            result = subprocess.run([XLSTOOL, "from-tsv", tsv, out, "--header"], capture_output=True, text=True,
                                    timeout=300, env=dict(os.environ, LC_ALL="C", LANG="C"))
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(out, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            if os.environ.get("WR_PRINT_CHECKSUM"):
                print(digest)
            self.assertEqual(digest, EXPECTED_SHA256)
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
