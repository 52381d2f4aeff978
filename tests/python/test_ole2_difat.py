"""A Workbook stream long enough for more than 109 FAT sectors: xlstool copy
writes the DIFAT, and python3-olefile reads the copy back byte for byte."""

import os
import struct
import subprocess
import tempfile
import unittest

import olefile

XLSTOOL = os.environ.get("XLSTOOL", "xlstool")

END, FREE, FATSECT, DIFSECT = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFC


def build_cfb(data):
    """A minimal compound file holding `data` as its only stream, "Workbook"."""
    ns = (len(data) + 511) // 512
    d = 0
    while True:  # sectors: data, directory, DIFAT, FAT
        n = ns + 1 + d
        k = 1
        while k * 128 < n + k:
            k += 1
        nd = 0 if k <= 109 else (k - 109 + 126) // 127
        if nd == d:
            break
        d = nd
    first_fat = ns + 1 + d
    fat = list(range(1, ns)) + [END, END] + [DIFSECT] * d + [FATSECT] * k
    fat += [FREE] * (k * 128 - len(fat))
    fat_sectors = [first_fat + i for i in range(k)]
    header = bytes.fromhex("d0cf11e0a1b11ae1") + bytes(16) + struct.pack(
        "<HHHHH6sIIIIIIIII", 0x3E, 3, 0xFFFE, 9, 6, bytes(6), 0, k, ns, 0, 4096, END, 0,
        ns + 1 if d else END, d)
    header += b"".join(struct.pack("<I", s) for s in (fat_sectors[:109] + [FREE] * 109)[:109])

    def entry(name, kind, child, start, size):
        raw = name.encode("utf-16-le") + b"\0\0"
        return (raw.ljust(64, b"\0") + struct.pack("<HBBIII", len(raw), kind, 1, FREE, FREE, child) + bytes(36) +
                struct.pack("<III", start, size, 0))

    directory = entry("Root Entry", 5, 1, END, 0) + entry("Workbook", 2, FREE, 0, len(data))
    directory = directory.ljust(512, b"\0")
    difat = b""
    rest = fat_sectors[109:]
    for j in range(d):
        chunk = rest[127 * j:127 * (j + 1)]
        nxt = ns + 2 + j if j + 1 < d else FREE
        difat += b"".join(struct.pack("<I", s) for s in chunk + [FREE] * (127 - len(chunk))) + struct.pack("<I", nxt)
    fat_bytes = b"".join(struct.pack("<I", e) for e in fat)
    return header + data.ljust(ns * 512, b"\0") + directory + difat + fat_bytes


class DifatTest(unittest.TestCase):
    def test_more_than_109_fat_sectors(self):
        data = bytes((i * 7 + (i >> 9)) & 0xFF for i in range(7_100_000))
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "big.xls")
            out = os.path.join(tmp, "copy.xls")
            with open(src, "wb") as f:
                f.write(build_cfb(data))
            with olefile.OleFileIO(src) as ole:  # the input itself is sound
                self.assertEqual(ole.openstream("Workbook").read(), data)
            subprocess.run([XLSTOOL, "copy", src, out], check=True, timeout=300)
            with open(out, "rb") as f:
                head = f.read(512)
            csect_fat, = struct.unpack_from("<I", head, 44)
            csect_dif, = struct.unpack_from("<I", head, 72)
            self.assertEqual((csect_fat, csect_dif), (110, 1))
            with olefile.OleFileIO(out) as ole:
                self.assertEqual(ole.openstream("Workbook").read(), data)
                self.assertEqual(ole.listdir(), [["Workbook"]])


if __name__ == "__main__":
    unittest.main()
