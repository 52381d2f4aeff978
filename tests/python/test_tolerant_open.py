"""Unusual files that other readers open and that lose nothing: a workbook
stream named "Book" or "BOOK", a file that ends where its stream does, inside
the last sector, a MiniFAT counted but starting at ENDOFCHAIN, garbage in the
header's unused DIFAT slots, a shared string table that counts more strings
than it holds. Each is made from a workbook of the shared corpus, loads and
round-trips with xlstool, and the saved file reads back in xlrd and SheetJS
with the cells LibreOffice shows for the original. A stream that really runs
past the end of the file is still refused."""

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
from cfb_fixtures import build_stream, compound_file, records  # noqa: E402
from office_readers import libreoffice_convert, sheetjs_run, xlrd_sheet_cells  # noqa: E402

XLSTOOL = os.environ.get("XLSTOOL", "")
CORPUS = os.environ.get("WR_CORPUS_DIR", "")
SOURCES = ["lo_features.xls", "poi_features.xls", "gnm_features.xls", "xlwt_features.xls"]

SHEETJS_VALUES = r"""
const X = require('xlsx');
const out = {};
for (const path of process.argv.slice(1)) {
  const wb = X.readFile(path);
  out[path] = wb.SheetNames.map((name) => {
    const ws = wb.Sheets[name];
    const cells = {};
    for (const a of Object.keys(ws)) {
      if (a[0] === '!' || ws[a].t === 'z') continue;
      const v = ws[a].v;
      // Twelve digits: LibreOffice's xlsx writes some doubles a few units
      // off in the last places.
      cells[a] = typeof v === 'number' ? Number(v.toPrecision(12)) : v;
    }
    return [name, cells];
  });
}
console.log(JSON.stringify(out));
"""


def sheetjs_values(*paths):
    return sheetjs_run(SHEETJS_VALUES, *paths)


def xlrd_values(path):
    book = xlrd.open_workbook(path)
    sheets = []
    for sheet in book.sheets():
        cells = {}
        for r, c, cell in xlrd_sheet_cells(sheet):
            cells[(r, c)] = round(cell.value, 9) if isinstance(cell.value, float) else cell.value
        sheets.append((sheet.name, cells))
    return sheets


def workbook_stream(path):
    with olefile.OleFileIO(path) as ole:
        return ole.openstream("Workbook").read().ljust(4096, b"\0")


def xlstool(*args):
    return subprocess.run([XLSTOOL, *args], capture_output=True, text=True, timeout=120)


def with_sst_count(stream, extra):
    """The stream with the SST's count of unique strings raised by `extra`."""
    for rid, pos, body in records(stream):
        if rid == 0x00FC:
            total, unique = struct.unpack_from("<II", body, 0)
            return stream[:pos + 4] + struct.pack("<II", total + extra, unique + extra) + stream[pos + 12:]
    raise AssertionError("no SST")


def with_label_past_table(stream):
    """The stream with its last LABELSST cell pointing one past the table's strings."""
    unique = None
    last = None
    for rid, pos, body in records(stream):
        if rid == 0x00FC:
            unique = struct.unpack_from("<I", body, 4)[0]
        if rid == 0x00FD and unique is not None:
            last = pos
    if last is None:
        raise AssertionError("no LABELSST")
    return stream[:last + 10] + struct.pack("<I", unique) + stream[last + 14:]


VARIANTS = {
    "book": dict(name="Book"),
    "book_upper": dict(name="BOOK"),
    "cut_last_sector": dict(cut_to_stream_end=True),
    "stale_mini_fat": dict(stale_mini_fat=True),
    "difat_garbage": dict(difat_garbage=True),
    "all_at_once": dict(name="Book", cut_to_stream_end=True, stale_mini_fat=True, difat_garbage=True),
}


@unittest.skipUnless(XLSTOOL and (CORPUS and os.path.isdir(CORPUS) or os.environ.get("CI") == "true"),
                     "XLSTOOL or the corpus missing")
class TolerantOpenTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="tolerant-open-")
        cls.sources = {name: os.path.join(CORPUS, name) for name in SOURCES}
        for path in cls.sources.values():
            if not os.path.isfile(path):
                raise AssertionError(f"corpus workbook missing: {path}")
        # Every fixture, its round trip (or the error), then one LibreOffice
        # run over the originals and the saved files.
        cls.saved = {}  # (source, variant) -> saved path, or the tool's error
        for source, path in cls.sources.items():
            stream = workbook_stream(path)
            fixtures = {variant: compound_file(stream, **options) for variant, options in VARIANTS.items()}
            fixtures["sst_count"] = compound_file(with_sst_count(stream, 3))
            for variant, data in fixtures.items():
                fixture = os.path.join(cls.dir, f"{variant}-{source}")
                with open(fixture, "wb") as handle:
                    handle.write(data)
                out = fixture + ".out.xls"
                result = xlstool("roundtrip", fixture, out)
                cls.saved[(source, variant)] = out if result.returncode == 0 else result.stderr
        lo_dir = os.path.join(cls.dir, "lo")
        os.mkdir(lo_dir)
        written = [p for p in cls.saved.values() if os.path.isfile(p)]
        cls.converted = libreoffice_convert(list(cls.sources.values()) + written, lo_dir)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as handle:
            handle.write(data)
        return path

    def check_round_trips(self, variants):
        self.maxDiff = None
        for source, original in self.sources.items():
            for variant in variants:
                with self.subTest(source=source, variant=variant):
                    out = self.saved[(source, variant)]
                    self.assertTrue(os.path.isfile(out), out)
                    with olefile.OleFileIO(out) as ole:
                        self.assertTrue(ole.exists("Workbook"), "the save writes a Workbook stream")
                    self.assertEqual(xlrd_values(out), xlrd_values(original))
                    shown = sheetjs_values(out, original, self.converted[out], self.converted[original])
                    self.assertEqual(shown[out], shown[original], "SheetJS")
                    self.assertEqual(shown[self.converted[out]], shown[self.converted[original]], "LibreOffice")

    def test_variants_load_and_round_trip(self):
        self.check_round_trips(VARIANTS)

    def test_string_table_counting_more_strings_than_it_holds(self):
        self.check_round_trips(["sst_count"])

    def test_cell_past_the_strings_fails_when_read_not_when_opened(self):
        stream = with_label_past_table(workbook_stream(self.sources[SOURCES[0]]))
        fixture = self.write("label-past-table.xls", compound_file(stream))
        read = xlstool("cells", fixture)
        self.assertNotEqual(read.returncode, 0)
        self.assertIn("Error reading Excel records. File invalid", read.stderr)
        # The cells before the last text cell were listed: the file opened.
        self.assertNotEqual(read.stdout, "")

    def test_picture_data_stays_after_its_object(self):
        stream = workbook_stream(self.sources[SOURCES[0]])
        recs = [(rid, body) for rid, _, body in records(stream)]
        # Before the first worksheet's EOF: an OBJ (picture, id 1) and its IMDATA.
        eofs = [i for i, (rid, _) in enumerate(recs) if rid == 0x000A]
        obj = struct.pack("<HHHHH", 0x15, 18, 8, 1, 0x6011) + b"\0" * 12 + b"\0" * 4
        picture = b"BM" + bytes(range(40))
        imdata = struct.pack("<HHI", 0x09, 0x01, len(picture)) + picture
        recs[eofs[1]:eofs[1]] = [(0x005D, obj), (0x007F, imdata)]
        fixture = self.write("obj-imdata.xls", compound_file(build_stream(recs).ljust(4096, b"\0")))
        out = fixture + ".out.xls"
        result = xlstool("roundtrip", fixture, out)
        self.assertEqual(result.returncode, 0, result.stderr)
        saved = [(rid, body) for rid, _, body in records(workbook_stream(out))]
        at = next(i for i, (rid, body) in enumerate(saved) if rid == 0x005D and body == obj)
        self.assertEqual(saved[at + 1], (0x007F, imdata))
        self.assertEqual([rid for rid, _ in saved].count(0x007F), 1)

    def test_refusals_say_what_the_file_is(self):
        stream = workbook_stream(self.sources[SOURCES[0]])
        cases = {
            "random.xls": (os.urandom(2048), "is invalid: it is not a compound file"),
            "biff4.xls": (struct.pack("<HHHH", 0x0409, 6, 0, 0x10) + b"\0" * 2, "(BIFF2 to BIFF4)"),
            "biff2.xls": (struct.pack("<HHHH", 0x0009, 4, 2, 0x10), "(BIFF2 to BIFF4)"),
            "no-workbook.xls": (compound_file(stream, name="Other"), 'holds no "Workbook" or "Book" stream'),
        }
        for name, (data, found) in cases.items():
            with self.subTest(file=name):
                fixture = self.write(name, data)
                result = xlstool("roundtrip", fixture, fixture + ".out.xls")
                self.assertEqual(result.returncode, 1)
                self.assertIn(f'{fixture}: The file "" is invalid', result.stderr)
                self.assertIn(found, result.stderr)

    def test_stream_running_past_the_end_is_refused(self):
        stream = workbook_stream(self.sources[SOURCES[0]])
        whole = compound_file(stream, cut_to_stream_end=True)
        for cut in (1, 100, 600):
            with self.subTest(cut=cut):
                fixture = self.write(f"cut-{cut}.xls", whole[:-cut])
                result = xlstool("roundtrip", fixture, fixture + ".out.xls")
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("Error reading Excel records. File invalid", result.stderr)
                self.assertFalse(os.path.exists(fixture + ".out.xls"))


if __name__ == "__main__":
    unittest.main()
