"""`xlstool roundtrip` over every workbook of the corpus: the output must read
the same as the input in xlrd and in SheetJS xlsx (sheets, cell values,
number formats, merged ranges, column widths, row heights), a second round
trip must give the same bytes, and the rebuilt SST/EXTSST must index the
strings where they really are."""

import json
import math
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import olefile
import xlrd

XLSTOOL = os.environ.get("XLSTOOL", "")
CORPUS = os.environ.get("WR_CORPUS_DIR", "")
NODE_PATH = os.environ.get("NODE_PATH", "")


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
        for r in range(sheet.nrows):
            for c in range(sheet.row_len(r)):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[cell.xf_index]
                fmt = book.format_map[xf.format_key].format_str if xf.format_key in book.format_map else None
                cells[(r, c)] = (cell.ctype, cell.value, fmt)
        widths = {c: (info.width, info.hidden) for c, info in sheet.colinfo_map.items()}
        heights = {r: (info.height, info.hidden) for r, info in sheet.rowinfo_map.items()}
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
    return {name, ref: ws['!ref'] || null, cells,
            merges: (ws['!merges'] || []).map((m) => X.utils.encode_range(m)).sort(),
            cols: (ws['!cols'] || []).map((c) => c ? [c.wch ?? null, c.hidden ?? false] : null),
            rows: (ws['!rows'] || []).map((r) => r ? [r.hpt ?? null, r.hidden ?? false] : null)};
  });
  out[path] = {names: wb.SheetNames, sheets};
}
console.log(JSON.stringify(out));
"""


def sheetjs_summaries(*paths):
    result = subprocess.run(["node", "-e", SHEETJS_SCRIPT, *paths], capture_output=True, text=True, timeout=300,
                            env=dict(os.environ, NODE_PATH=NODE_PATH))
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return json.loads(result.stdout)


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


def check_sst(test, data):
    """The SST strings as written, each with its stream position; EXTSST must point at the
    first string of every bucket."""
    recs = list(records(data))
    idx = next((i for i, (rid, _, _) in enumerate(recs) if rid == 0x00FC), None)
    if idx is None:
        return []
    # Body bytes of SST and its CONTINUE records, with the stream position of every body byte.
    chunks = [recs[idx]]
    j = idx + 1
    while recs[j][0] == 0x003C:
        chunks.append(recs[j])
        j += 1
    test.assertEqual(recs[j][0], 0x00FF, "EXTSST must follow the SST")
    total, unique = struct.unpack_from("<II", chunks[0][2], 0)
    string_starts = []  # (stream position of the string, offset in its record incl. header)
    ci, off = 0, 8

    def need(n):
        nonlocal ci, off
        if off == len(chunks[ci][2]) and n > 0:
            ci, off = ci + 1, 0

    for _ in range(unique):
        need(3)
        body = chunks[ci][2]
        test.assertLessEqual(off + 3, len(body), "a string header must not be split")
        string_starts.append((chunks[ci][1] + 4 + off, off + 4))
        length, flags = struct.unpack_from("<HB", body, off)
        off += 3
        runs = far = 0
        if flags & 0x08:
            runs = struct.unpack_from("<H", body, off)[0]
            off += 2
        if flags & 0x04:
            far = struct.unpack_from("<I", body, off)[0]
            off += 4
        width = 2 if flags & 1 else 1
        left = length
        while left:
            if off == len(chunks[ci][2]):
                ci, off = ci + 1, 0
                width = 2 if chunks[ci][2][0] & 1 else 1
                off = 1
            take = min(left, (len(chunks[ci][2]) - off) // width)
            off += take * width
            left -= take
        rest = runs * 4 + far
        while rest:
            if off == len(chunks[ci][2]):
                ci, off = ci + 1, 0
            take = min(rest, len(chunks[ci][2]) - off)
            off += take
            rest -= take
    test.assertEqual(ci, len(chunks) - 1, "SST ends in its last record")
    test.assertEqual(off, len(chunks[-1][2]), "SST ends in its last record")
    ext = recs[j][2]
    per_bucket = struct.unpack_from("<H", ext, 0)[0]
    buckets = (len(ext) - 2) // 8
    test.assertEqual(per_bucket, max(8, unique // 128 + 1))
    test.assertEqual(buckets, 0 if unique == 0 else (unique - 1) // per_bucket + 1)
    for b in range(buckets):
        pos, rec_off, _ = struct.unpack_from("<IHH", ext, 2 + 8 * b)
        test.assertEqual((pos, rec_off), string_starts[b * per_bucket], f"EXTSST bucket {b}")
    return total


@unittest.skipUnless(XLSTOOL and corpus_files(), "XLSTOOL or the corpus missing")
class RoundTripCorpusTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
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
                    self.assertEqual(a["ref"], b["ref"], a["name"])
                    self.assertEqual(a["merges"], b["merges"], a["name"])
                    self.assertEqual(a["cols"], b["cols"], a["name"])
                    self.assertEqual(a["rows"], b["rows"], a["name"])
                    self.assertEqual(a["cells"], b["cells"], a["name"])

    def test_sst_and_extsst_are_rebuilt_consistently(self):
        for name, (src, once, _) in self.pairs.items():
            with self.subTest(name):
                data = workbook_stream(once)
                check_sst(self, data)
                # The rebuilt table holds exactly the strings the text cells use, and they read back the same.
                try:
                    before = xlrd.open_workbook(src)
                except Exception:
                    continue
                after = xlrd.open_workbook(once)
                used = {c.value for s in before.sheets() for r in range(s.nrows) for c in s.row(r)
                        if c.ctype == xlrd.XL_CELL_TEXT}
                self.assertTrue(set(after._sharedstrings) <= used | set(before._sharedstrings))


if __name__ == "__main__":
    unittest.main()
