"""A saved workbook keeps nothing of a small "Workbook" stream it replaced:
xlstool roundtrip over the corpus files whose Workbook stream lived in the
mini stream (under 4096 bytes). python3-olefile reads every other stream with
the same bytes; the MiniFAT holds only the chains of the small streams that
stay; and no piece of the old Workbook stream that the new file does not hold
in one of its streams is left anywhere in the file."""

import os
import subprocess
import tempfile
import unittest

import olefile

XLSTOOL = os.environ.get("XLSTOOL", "xlstool")
CORPUS = os.environ.get("WR_CORPUS_DIR", "")
PIECE = 24  # bytes: long enough to be distinctive, short enough to catch fragments
FREESECT = 0xFFFFFFFF


def streams(path):
    with olefile.OleFileIO(path) as ole:
        return {tuple(name): ole.openstream(name).read() for name in ole.listdir(streams=True, storages=False)}


def small_streams_and_minifat(path):
    with olefile.OleFileIO(path) as ole:
        small = {}
        for name in ole.listdir(streams=True, storages=False):
            entry = ole.direntries[ole._find(name)]
            if entry.size < ole.minisectorcutoff:
                small[tuple(name)] = entry
        ole.loadminifat()
        return small, list(ole.minifat), ole.root.size


def chain(minifat, start, blocks):
    out = []
    sect = start
    for _ in range(blocks):
        out.append(sect)
        sect = minifat[sect]
    return out


class MiniStreamTest(unittest.TestCase):
    def setUp(self):
        if not CORPUS or not os.path.isdir(CORPUS):
            self.fail("WR_CORPUS_DIR names no folder (run through ctest, which sets it): %r" % CORPUS)

    def test_a_replaced_small_workbook_stream_leaves_no_trace(self):
        files = []
        for name in sorted(f for f in os.listdir(CORPUS) if f.endswith(".xls")):
            with olefile.OleFileIO(os.path.join(CORPUS, name)) as ole:
                if ole.get_size("Workbook") < ole.minisectorcutoff:
                    files.append(name)
        self.assertGreaterEqual(len(files), 2)
        with tempfile.TemporaryDirectory() as tmp:
            for name in files:
                with self.subTest(file=name):
                    src = os.path.join(CORPUS, name)
                    out = os.path.join(tmp, name)
                    subprocess.run([XLSTOOL, "roundtrip", src, out], check=True, timeout=120,
                                   capture_output=True)
                    before, after = streams(src), streams(out)
                    self.assertEqual(set(before), set(after))
                    for key, data in before.items():
                        if key != ("Workbook",):
                            self.assertEqual(after[key], data, key)

                    # Pieces of the old stream that no stream of the new file holds.
                    old = before[("Workbook",)]
                    kept = list(after.values())
                    pieces = [old[i:i + PIECE] for i in range(0, len(old) - PIECE + 1, PIECE // 2)]
                    gone = [p for p in pieces if not any(p in s for s in kept) and p != bytes(PIECE)]
                    self.assertGreater(len(gone), 10)
                    with open(out, "rb") as f:
                        whole = f.read()
                    left = [p for p in gone if p in whole]
                    self.assertEqual(left, [], "%d pieces of the old Workbook stream remain" % len(left))

                    # The MiniFAT: exactly the chains of the small streams left.
                    small, minifat, root_size = small_streams_and_minifat(out)
                    self.assertNotIn(("Workbook",), small)
                    live = set()
                    for entry in small.values():
                        live.update(chain(minifat, entry.isectStart, (entry.size + 63) // 64))
                    used = {i for i, e in enumerate(minifat) if e != FREESECT and i < root_size // 64}
                    self.assertEqual(used, live)
                    self.assertEqual(root_size, 64 * (max(live) + 1) if live else 0)


if __name__ == "__main__":
    unittest.main()
