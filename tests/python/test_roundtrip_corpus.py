"""`xlstool roundtrip` over every workbook of the corpus: the output must read
the same as the input in xlrd and in SheetJS xlsx (sheets, cell values,
number formats, merged ranges, column widths, row heights), a second round
trip must give the same bytes, and the rebuilt SST/EXTSST must index the
strings where they really are."""

import math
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
from office_readers import sheetjs_run, xlrd_sheet_cells  # noqa: E402

XLSTOOL = os.environ.get("XLSTOOL", "")
CORPUS = os.environ.get("WR_CORPUS_DIR", "")


def corpus_files():
    if not CORPUS or not os.path.isdir(CORPUS):
        return []
    return sorted(f for f in os.listdir(CORPUS) if f.endswith(".xls"))


def roundtrip(src, dst):
    result = subprocess.run([XLSTOOL, "roundtrip", src, dst], capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        raise AssertionError(f"roundtrip {src} failed: {result.stderr}")


def same_number(a, b):
    if isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b):
        return True
    return a == b


def xlrd_summary(path):
    """What xlrd sees: per sheet the cells (type, value, number format), merged ranges,
    column widths and row heights."""
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for sheet in book.sheets():
        cells = {}
        for r, c, cell in xlrd_sheet_cells(sheet, blanks=True):
            xf = book.xf_list[cell.xf_index]
            fmt = book.format_map[xf.format_key].format_str if xf.format_key in book.format_map else None
            cells[(r, c)] = (cell.ctype, cell.value, fmt)
        widths = {c: (info.width, info.hidden) for c, info in sheet.colinfo_map.items()}
        # A ROW record with the default height and no flags says nothing: the
        # writer gives every row holding cells one, the producer may not have.
        heights = {r: (info.height, info.hidden) for r, info in sheet.rowinfo_map.items()
                   if info.height_mismatch or info.hidden}
        sheets.append({"name": sheet.name, "visibility": sheet.visibility, "cells": cells,
                       "merged": sorted(sheet.merged_cells), "widths": widths, "heights": heights,
                       "defcolwidth": sheet.defcolwidth, "standardwidth": sheet.standardwidth})
    return {"names": book.sheet_names(), "datemode": book.datemode, "sheets": sheets}


SHEETJS_SCRIPT = r"""
const X = require('xlsx');
const out = {};
for (const path of process.argv.slice(1)) {
  const wb = X.readFile(path, {cellNF: true, cellStyles: true, cellFormula: false});
  const sheets = wb.SheetNames.map((name) => {
    const ws = wb.Sheets[name];
    const cells = {};
    for (const addr of Object.keys(ws)) {
      if (addr[0] === '!') continue;
      const c = ws[addr];
      let v = c.v;
      if (typeof v === 'number' && !isFinite(v)) v = String(v);
      cells[addr] = [c.t, v === undefined ? null : v, c.z === undefined ? null : String(c.z)];
    }
    return {name, cells,
            merges: (ws['!merges'] || []).map((m) => X.utils.encode_range(m)).sort(),
            // Raw widths: SheetJS's pixel and character widths depend on a
            // digit width it carries over from file to file.
            cols: (ws['!cols'] || []).map((c) => c ? [c.width ?? null, c.hidden ?? false] : null),
            rows: (ws['!rows'] || []).map((r) => r ? [r.hpt ?? null, r.hidden ?? false] : null)};
  });
  out[path] = {names: wb.SheetNames, sheets};
}
console.log(JSON.stringify(out));
"""


def sheetjs_summaries(*paths):
    return sheetjs_run(SHEETJS_SCRIPT, *paths)


def workbook_stream(path):
    with olefile.OleFileIO(path) as ole:
        return ole.openstream("Workbook").read()


def records(data):
    pos = 0
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from("<HH", data, pos)
        if rid == 0:
            return
        yield rid, pos, data[pos + 4:pos + 4 + size]
        pos += 4 + size


def decode_sst(test, data):
    """Walks the SST string by string across its CONTINUE records. Returns the strings,
    where each starts (stream position, offset in its record counting the header) and the
    record after the SST."""
    recs = list(records(data))
    idx = next((i for i, (rid, _, _) in enumerate(recs) if rid == 0x00FC), None)
    if idx is None:
        return [], [], None
    chunks = [recs[idx]]  # (id, stream position of the header, body)
    j = idx + 1
    while recs[j][0] == 0x003C:
        chunks.append(recs[j])
        j += 1
    _, unique = struct.unpack_from("<II", chunks[0][2], 0)
    starts, strings = [], []  # (stream position, offset in its record incl. header) of each string
    ci, off = 0, 8
    for _ in range(unique):
        if off == len(chunks[ci][2]):
            ci, off = ci + 1, 0
        body = chunks[ci][2]
        test.assertLessEqual(off + 3, len(body), "a string header must not be split")
        starts.append((chunks[ci][1] + 4 + off, off + 4))
        length, flags = struct.unpack_from("<HB", body, off)
        off += 3
        runs = far = 0
        if flags & 0x08:
            runs = struct.unpack_from("<H", body, off)[0]
            off += 2
        if flags & 0x04:
            far = struct.unpack_from("<I", body, off)[0]
            off += 4
        width, left, text = (2 if flags & 1 else 1), length, []
        while left:
            if off == len(chunks[ci][2]):
                ci, off = ci + 1, 1
                width = 2 if chunks[ci][2][0] & 1 else 1  # each CONTINUE starts with its own option byte
            take = min(left, (len(chunks[ci][2]) - off) // width)
            raw = chunks[ci][2][off:off + take * width]
            text.append(raw.decode("utf-16-le") if width == 2 else raw.decode("latin-1"))
            off += take * width
            left -= take
        strings.append("".join(text))
        rest = runs * 4 + far
        while rest:
            if off == len(chunks[ci][2]):
                ci, off = ci + 1, 0
            take = min(rest, len(chunks[ci][2]) - off)
            off += take
            rest -= take
    test.assertEqual((ci, off), (len(chunks) - 1, len(chunks[-1][2])), "SST ends with its last record")
    return strings, starts, recs[j]


def check_sst(test, data):
    """The SST as written: EXTSST follows it and points at the first string of every
    bucket. Returns the strings."""
    strings, starts, after = decode_sst(test, data)
    if after is None:
        return []
    test.assertEqual(after[0], 0x00FF, "EXTSST must follow the SST")
    ext, unique = after[2], len(strings)
    per_bucket = struct.unpack_from("<H", ext, 0)[0]
    buckets = (len(ext) - 2) // 8
    test.assertEqual(per_bucket, max(8, unique // 128 + 1))
    test.assertEqual(buckets, 0 if unique == 0 else (unique - 1) // per_bucket + 1)
    for b in range(buckets):
        pos, rec_off, _ = struct.unpack_from("<IHH", ext, 2 + 8 * b)
        test.assertEqual((pos, rec_off), starts[b * per_bucket], f"EXTSST bucket {b}")
    return strings


def text_cells(path):
    book = xlrd.open_workbook(path)
    return {c.value for s in book.sheets() for r in range(s.nrows) for c in s.row(r) if c.ctype == xlrd.XL_CELL_TEXT}


# Under CI the corpus must be there: the checks then run and fail without it.
@unittest.skipUnless(XLSTOOL and (corpus_files() or os.environ.get("CI") == "true"), "XLSTOOL or the corpus missing")
class RoundTripCorpusTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not corpus_files():
            raise AssertionError(f"no corpus workbooks in {CORPUS!r}")
        cls.dir = tempfile.mkdtemp(prefix="roundtrip-")
        cls.pairs = {}
        for name in corpus_files():
            src = os.path.join(CORPUS, name)
            once = os.path.join(cls.dir, "once-" + name)
            twice = os.path.join(cls.dir, "twice-" + name)
            roundtrip(src, once)
            roundtrip(once, twice)
            cls.pairs[name] = (src, once, twice)
        paths = [p for trio in cls.pairs.values() for p in trio[:2]]
        cls.sheetjs = sheetjs_summaries(*paths)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_second_roundtrip_gives_the_same_bytes(self):
        for name, (_, once, twice) in self.pairs.items():
            with self.subTest(name), open(once, "rb") as a, open(twice, "rb") as b:
                self.assertTrue(a.read() == b.read(), f"{name}: second round trip differs")

    def test_xlrd_reads_the_same(self):
        for name, (src, once, _) in self.pairs.items():
            with self.subTest(name):
                try:
                    before = xlrd_summary(src)
                except Exception as e:  # the reader itself cannot read the producer's file
                    self.assertRaises(Exception, xlrd_summary, once)
                    continue
                after = xlrd_summary(once)
                self.assertEqual(before["names"], after["names"])
                self.assertEqual(before["datemode"], after["datemode"])
                for a, b in zip(before["sheets"], after["sheets"]):
                    self.assertEqual(a["name"], b["name"])
                    self.assertEqual(a["visibility"], b["visibility"], a["name"])
                    self.assertEqual(a["merged"], b["merged"], a["name"])
                    self.assertEqual(a["widths"], b["widths"], a["name"])
                    self.assertEqual(a["heights"], b["heights"], a["name"])
                    self.assertEqual((a["defcolwidth"], a["standardwidth"]),
                                     (b["defcolwidth"], b["standardwidth"]), a["name"])
                    self.assertEqual(sorted(a["cells"]), sorted(b["cells"]), a["name"])
                    for pos, (ctype, value, fmt) in a["cells"].items():
                        ctype2, value2, fmt2 = b["cells"][pos]
                        self.assertEqual((ctype, fmt), (ctype2, fmt2), f"{a['name']}!{pos}")
                        self.assertTrue(same_number(value, value2), f"{a['name']}!{pos}: {value!r} != {value2!r}")

    def test_sheetjs_reads_the_same(self):
        for name, (src, once, _) in self.pairs.items():
            with self.subTest(name):
                before, after = self.sheetjs[src], self.sheetjs[once]
                self.assertEqual(before["names"], after["names"])
                for a, b in zip(before["sheets"], after["sheets"]):
                    self.assertEqual(a["merges"], b["merges"], a["name"])
                    self.assertEqual(a["cols"], b["cols"], a["name"])
                    self.assertEqual(a["rows"], b["rows"], a["name"])
                    self.assertEqual(a["cells"], b["cells"], a["name"])

    def test_sst_and_extsst_are_rebuilt_consistently(self):
        for name, (src, once, _) in self.pairs.items():
            with self.subTest(name):
                written = check_sst(self, workbook_stream(once))
                # The rebuilt table holds only strings that text cells use (unused ones are
                # dropped), and every text cell reads back as before (compared above).
                self.assertTrue(set(written) <= text_cells(once), "unused strings in the SST")
                if any(rid == 0x00FC for rid, _, _ in records(workbook_stream(src))):
                    self.assertTrue(set(written) <= set(decode_sst(self, workbook_stream(src))[0]))


if __name__ == "__main__":
    unittest.main()
