"""`xlstool cells`: every non-empty cell the engine reads from a workbook must be
the cell xlrd reads there, with the same kind, value, XF and (for formats the
file defines itself) number format text."""

import math
import os
import subprocess
import unittest

import xlrd

XLSTOOL = os.environ.get("XLSTOOL", "")
CORPUS = os.environ.get("WR_CORPUS_DIR", "")
# Files whose sheets are all worksheets, so the tool's sheet numbers are xlrd's.
FILES = ["gnm_features.xls", "lo_1904.xls", "lo_features.xls", "poi_features.xls", "poi_styles_formats.xls",
         "sheetjs_features.xls", "swe_features.xls", "xlwt_features.xls", "xlwt_strings_sst.xls"]


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}[text[i + 1]])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def tool_cells(path):
    result = subprocess.run([XLSTOOL, "cells", path], capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    cells = {}
    for line in result.stdout.splitlines():
        # A formula cell adds its text as an eighth field.
        sheet, row, col, kind, value, xf, fmt = line.split("\t")[:7]
        cells[(int(sheet) - 1, int(row) - 1, int(col) - 1)] = (kind, unescape(value), int(xf), unescape(fmt))
    return cells


def xlrd_kind(ctype):
    return {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_DATE: "number",
            xlrd.XL_CELL_BOOLEAN: "boolean", xlrd.XL_CELL_ERROR: "error"}[ctype]


# Under CI the corpus must be there: the checks then run and fail without it.
@unittest.skipUnless(XLSTOOL and (CORPUS and os.path.isdir(CORPUS) or os.environ.get("CI") == "true"),
                     "XLSTOOL or the corpus missing")
class CellsVerbTest(unittest.TestCase):
    def test_cells_match_xlrd(self):
        for name in FILES:
            path = os.path.join(CORPUS, name)
            with self.subTest(name):
                ours = tool_cells(path)
                book = xlrd.open_workbook(path, formatting_info=True)
                theirs = {}
                for s, sheet in enumerate(book.sheets()):
                    for r in range(sheet.nrows):
                        for c, cell in enumerate(sheet.row(r)):
                            if cell.ctype not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                                theirs[(s, r, c)] = cell
                # Formula cells without a cached value are listed by the tool only.
                listed = {pos for pos, (kind, *_) in ours.items() if kind != "formula:empty"}
                self.assertEqual(listed, set(theirs))
                for pos, cell in theirs.items():
                    kind, value, xf, fmt = ours[pos]
                    kind = kind.removeprefix("formula:")
                    if cell.ctype == xlrd.XL_CELL_ERROR and kind == "text":
                        kind = "error"  # the engine hands out an error cell's value as its text
                    self.assertEqual(kind, xlrd_kind(cell.ctype), pos)
                    self.assertEqual(xf, cell.xf_index, pos)
                    if cell.ctype == xlrd.XL_CELL_TEXT:
                        self.assertEqual(value, cell.value, pos)
                    elif cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                        number = float(value)
                        self.assertTrue(number == cell.value or (math.isnan(number) and math.isnan(cell.value)),
                                        f"{pos}: {value} != {cell.value!r}")
                    elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                        self.assertEqual(value, "TRUE" if cell.value else "FALSE", pos)
                    else:
                        self.assertEqual(value, xlrd.error_text_from_code[cell.value], pos)
                    format_key = book.xf_list[cell.xf_index].format_key
                    if format_key >= 164:  # a format the file defines; built-ins are named by each reader
                        self.assertEqual(fmt, book.format_map[format_key].format_str, pos)

    def test_refuses_a_missing_file(self):
        result = subprocess.run([XLSTOOL, "cells", "/nonexistent.xls"], capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn('Can\'t find the file "/nonexistent.xls"', result.stderr)


if __name__ == "__main__":
    unittest.main()
