"""xlstool copy over every workbook of the corpus: python3-olefile reads the
copies with the same streams and storages, every stream with the same bytes
(the Workbook stream zero-padded to 4096 bytes when it was shorter), and
python3-xlrd (strict about sector chains) sees the same sheets."""

import os
import subprocess
import tempfile
import unittest

import olefile
import xlrd

XLSTOOL = os.environ.get("XLSTOOL", "xlstool")
# The build tells where the corpus is (WR_CORPUS_DIR of tests/CMakeLists.txt).
CORPUS = os.environ.get("WR_CORPUS_DIR", "")


def streams(path):
    """{path tuple: bytes} for every stream, and the set of storages."""
    with olefile.OleFileIO(path) as ole:
        data = {tuple(name): ole.openstream(name).read() for name in ole.listdir(streams=True, storages=False)}
        storages = {tuple(name) for name in ole.listdir(streams=False, storages=True)}
    return data, storages


class CopyCorpusTest(unittest.TestCase):
    def setUp(self):
        if not CORPUS or not os.path.isdir(CORPUS):
            self.fail("WR_CORPUS_DIR names no folder (run through ctest, which sets it): %r" % CORPUS)

    def test_every_corpus_file(self):
        files = sorted(f for f in os.listdir(CORPUS) if f.endswith(".xls"))
        self.assertGreater(len(files), 10)
        with tempfile.TemporaryDirectory() as tmp:
            for name in files:
                with self.subTest(file=name):
                    src = os.path.join(CORPUS, name)
                    out = os.path.join(tmp, name)
                    subprocess.run([XLSTOOL, "copy", src, out], check=True, timeout=120)
                    self.assertTrue(olefile.isOleFile(out))
                    before, before_storages = streams(src)
                    after, after_storages = streams(out)
                    self.assertEqual(set(before), set(after))
                    self.assertEqual(before_storages, after_storages)
                    for key, data in before.items():
                        if key == ("Workbook",):
                            data = data + bytes(max(0, 4096 - len(data)))
                        self.assertEqual(after[key], data, key)
                    # Sectors: 512 bytes; the file is exactly as long as its FAT says.
                    self.assertEqual(os.path.getsize(out) % 512, 0)
                    self.assertEqual(xlrd.open_workbook(out, on_demand=True).sheet_names(),
                                     xlrd.open_workbook(src, on_demand=True).sheet_names())

    def test_copy_of_a_copy_is_identical(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name in ("lo_features.xls", "gnm_strings_sst.xls", "poi_empty.xls"):
                once = os.path.join(tmp, "once.xls")
                twice = os.path.join(tmp, "twice.xls")
                subprocess.run([XLSTOOL, "copy", os.path.join(CORPUS, name), once], check=True)
                subprocess.run([XLSTOOL, "copy", once, twice], check=True)
                with open(once, "rb") as a, open(twice, "rb") as b:
                    self.assertEqual(a.read(), b.read(), name)

    def test_bad_input_fails_and_writes_nothing(self):
        with tempfile.TemporaryDirectory() as tmp:
            bad = os.path.join(tmp, "bad.xls")
            with open(bad, "wb") as f:
                f.write(b"not a compound file" * 10)
            out = os.path.join(tmp, "out.xls")
            run = subprocess.run([XLSTOOL, "copy", bad, out], capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertIn('The file "" is invalid', run.stderr)
            self.assertEqual(os.listdir(tmp), ["bad.xls"])


if __name__ == "__main__":
    unittest.main()
