"""`xlstool new`: a new workbook from the embedded template, saved, checked
with independent readers (xlrd, olefile, SheetJS xlsx, LibreOffice) and at
the record level."""

import json
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import olefile
import xlrd

XLSTOOL = os.environ.get("XLSTOOL", "")
NODE_PATH = os.environ.get("NODE_PATH", "")


def run_tool(*args):
    return subprocess.run([XLSTOOL, *args], capture_output=True, text=True, timeout=120)


def workbook_records(path):
    """(id, body) of every record of the file's Workbook stream, up to the zero padding."""
    with olefile.OleFileIO(path) as ole:
        data = ole.openstream("Workbook").read()
    records, pos = [], 0
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from("<HH", data, pos)
        if rid == 0:
            break
        records.append((rid, data[pos + 4:pos + 4 + size], pos))
        pos += 4 + size
    return records, data


# Ids of the records a new one-sheet workbook holds, in order.
GLOBALS_IDS = ([0x0809, 0x00E1, 0x00C1, 0x00E2, 0x005C, 0x0042, 0x0161, 0x01C0, 0x009C, 0x0019,
                0x0012, 0x0013, 0x01AF, 0x01BC, 0x003D, 0x0040, 0x008D, 0x0022, 0x000E, 0x01B7,
                0x00DA] + [0x0031] * 4 + [0x041E] * 8 + [0x00E0] * 21 + [0x0293] * 6 +
               [0x0160, 0x008C, 0x0863, 0x0085, 0x00FC, 0x00FF, 0x000A])
SHEET_IDS = [0x0809, 0x000D, 0x000C, 0x000F, 0x0011, 0x0010, 0x005F, 0x002A, 0x002B, 0x0082,
             0x0080, 0x0225, 0x0081, 0x0014, 0x0015, 0x0083, 0x0084, 0x00A1, 0x0055, 0x0200,
             0x023E, 0x001D, 0x00EF, 0x000A]


def boundsheets(records):
    """(stream offset, option flags, name) of every BOUNDSHEET record."""
    out = []
    for rid, body, _ in records:
        if rid != 0x0085:
            continue
        offset, flags, length, wide = struct.unpack_from("<IHBB", body, 0)
        raw = body[8:8 + length * (2 if wide & 1 else 1)]
        out.append((offset, flags, raw.decode("utf-16-le" if wide & 1 else "latin-1")))
    return out


def sheetjs_names(path):
    script = ("const X=require('xlsx');const w=X.readFile(process.argv[1]);"
              "console.log(JSON.stringify(w.SheetNames.map(n=>[n,w.Sheets[n]['!ref']||null])));")
    out = subprocess.run(["node", "-e", script, path], capture_output=True, text=True, timeout=120,
                         env=dict(os.environ, NODE_PATH=NODE_PATH), check=True)
    return json.loads(out.stdout)


@unittest.skipUnless(XLSTOOL, "XLSTOOL not set")
class NewWorkbookTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="facade-new-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def make(self, name, *extra):
        path = os.path.join(self.dir, name)
        result = run_tool("new", path, *extra)
        self.assertEqual(result.returncode, 0, result.stderr)
        return path

    def test_one_sheet_is_the_template_saved_again(self):
        path = self.make("one.xls")
        self.assertEqual(os.path.getsize(path), 14336)
        records, data = workbook_records(path)
        ids = [rid for rid, _, _ in records]
        self.assertEqual(ids, GLOBALS_IDS + SHEET_IDS)
        # The sheet starts where its BOUNDSHEET says: right after the globals.
        sheet_bof = records[len(GLOBALS_IDS)][2]
        self.assertEqual(boundsheets(records), [(sheet_bof, 0, "Sheet1")])
        # Empty sheet: DIMENSIONS 0, 0, 0, 1, 0; empty SST and an EXTSST of 8 a bucket.
        dims = dict((rid, body) for rid, body, _ in records)
        self.assertEqual(struct.unpack("<IIHHH", dims[0x0200]), (0, 0, 0, 1, 0))
        self.assertEqual(dims[0x00FC], bytes(8))
        self.assertEqual(dims[0x00FF], struct.pack("<H", 8))
        # WINDOW2 selected and shown.
        self.assertEqual(struct.unpack_from("<H", dims[0x023E])[0], 0x06B6)
        with olefile.OleFileIO(path) as ole:
            streams = sorted("/".join(s) for s in ole.listdir())
            self.assertEqual(streams, ["\x05DocumentSummaryInformation", "\x05SummaryInformation", "Workbook"])
            self.assertEqual(ole.get_size("Workbook"), 4096)

        book = xlrd.open_workbook(path, formatting_info=True)
        self.assertEqual(book.sheet_names(), ["Sheet1"])
        self.assertEqual((book.sheet_by_index(0).nrows, book.sheet_by_index(0).ncols), (0, 0))
        self.assertEqual(len(book.xf_list), 21)
        self.assertEqual(book.datemode, 0)
        self.assertEqual([n for n, _ in sheetjs_names(path)], ["Sheet1"])

    def test_three_sheets_are_named_in_insertion_order(self):
        path = self.make("three.xls", "--sheets", "3")
        records, _ = workbook_records(path)
        sheets = boundsheets(records)
        self.assertEqual([name for _, _, name in sheets], ["Sheet1", "Sheet2", "Sheet"])
        bofs = [pos for rid, _, pos in records if rid == 0x0809][1:]
        self.assertEqual([offset for offset, _, _ in sheets], bofs)
        self.assertEqual(xlrd.open_workbook(path).sheet_names(), ["Sheet1", "Sheet2", "Sheet"])
        self.assertEqual([n for n, _ in sheetjs_names(path)], ["Sheet1", "Sheet2", "Sheet"])
        # Only the first sheet is selected (a second selected tab would open the sheets grouped).
        window2 = [struct.unpack_from("<H", body)[0] for rid, body, _ in records if rid == 0x023E]
        self.assertEqual(window2, [0x06B6, 0x00B6, 0x00B6])

    def test_libreoffice_opens_both(self):
        soffice = shutil.which("soffice")
        if not soffice:
            self.skipTest("LibreOffice not installed")
        for name, extra in (("one.xls", ()), ("three.xls", ("--sheets", "3"))):
            path = self.make(name, *extra)
            out = os.path.join(self.dir, "csv-" + name)
            profile = tempfile.mkdtemp(prefix="lo-profile-")
            try:
                result = subprocess.run(
                    [soffice, "--headless", f"-env:UserInstallation=file://{profile}", "--infilter=MS Excel 97",
                     "--convert-to", "csv", "--outdir", out, path],
                    capture_output=True, text=True, timeout=180)
            finally:
                shutil.rmtree(profile, ignore_errors=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            csv = os.path.join(out, os.path.splitext(name)[0] + ".csv")
            self.assertTrue(os.path.exists(csv), result.stdout + result.stderr)

    def test_refuses_to_overwrite_and_leaves_the_file(self):
        path = os.path.join(self.dir, "taken.xls")
        with open(path, "wb") as f:
            f.write(b"keep me")
        result = run_tool("new", path)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(f'Can\'t write to file "{path}". Check it is not in use by another user', result.stderr)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), b"keep me")

    def test_bad_sheet_count_is_a_usage_error(self):
        for value in ("0", "-2", "x", ""):
            path = os.path.join(self.dir, f"bad{value}.xls")
            result = run_tool("new", path, "--sheets", value)
            self.assertEqual(result.returncode, 2, value)
            self.assertFalse(os.path.exists(path))

    def test_unwritable_target_leaves_nothing(self):
        path = os.path.join(self.dir, "missing-folder", "x.xls")
        result = run_tool("new", path)
        self.assertNotEqual(result.returncode, 0)
        self.assertFalse(os.path.exists(path))


if __name__ == "__main__":
    unittest.main()
