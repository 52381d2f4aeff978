#!/usr/bin/env python3
"""Builds resources/empty_workbook.xls, the workbook every export starts from.

The bytes are fixed data of the system: this script writes them out from the
description below and checks the layout as it goes, so the committed file can be
regenerated and reviewed. Usage: scripts/make_empty_workbook.py [OUT]
"""

import os
import struct
import sys

ENDOFCHAIN = 0xFFFFFFFE
FREESECT = 0xFFFFFFFF
FATSECT = 0xFFFFFFFD
NOSTREAM = 0xFFFFFFFF


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def rec(rid, body):
    return u16(rid) + u16(len(body)) + body


# --- The "Workbook" stream: globals (records 1-69) and one sheet (70-94) ---

BOF_REST = u16(4920) + u16(1997) + u32(0x0000C0C1) + u32(0x00000306)

FORMATS = [
    (5, '"$U"\\ #,##0;"$U"\\ \\-#,##0'),
    (6, '"$U"\\ #,##0;[Red]"$U"\\ \\-#,##0'),
    (7, '"$U"\\ #,##0.00;"$U"\\ \\-#,##0.00'),
    (8, '"$U"\\ #,##0.00;[Red]"$U"\\ \\-#,##0.00'),
    (42, '_ "$U"\\ * #,##0_ ;_ "$U"\\ * \\-#,##0_ ;_ "$U"\\ * "-"_ ;_ @_ '),
    (41, '_ * #,##0_ ;_ * \\-#,##0_ ;_ * "-"_ ;_ @_ '),
    (44, '_ "$U"\\ * #,##0.00_ ;_ "$U"\\ * \\-#,##0.00_ ;_ "$U"\\ * "-"??_ ;_ @_ '),
    (43, '_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * "-"??_ ;_ @_ '),
]
FORMAT_LENGTHS = [25, 30, 31, 36, 59, 41, 67, 49]

# (font, format, type and protection, used-attribute byte) for XF 0..20
XFS = ([(0, 0, 0xFFF5, 0x00)] + [(1, 0, 0xFFF5, 0xF4)] * 2 + [(2, 0, 0xFFF5, 0xF4)] * 2 +
       [(0, 0, 0xFFF5, 0xF4)] * 10 + [(0, 0, 0x0001, 0x00)] +
       [(1, 43, 0xFFF5, 0xF8), (1, 41, 0xFFF5, 0xF8), (1, 44, 0xFFF5, 0xF8), (1, 42, 0xFFF5, 0xF8),
        (1, 9, 0xFFF5, 0xF8)])

STYLES = [(16, 3), (17, 6), (18, 4), (19, 7), (0, 0), (20, 5)]


def workbook_records():
    r = []
    r.append(rec(0x0809, u16(0x0600) + u16(0x0005) + BOF_REST))
    r.append(rec(0x00E1, u16(1200)))
    r.append(rec(0x00C1, b"\x00\x00"))
    r.append(rec(0x00E2, b""))
    r.append(rec(0x005C, u16(3) + b"\x00" + b"vexrol" + b" " * 103))
    r.append(rec(0x0042, u16(1200)))
    r.append(rec(0x0161, u16(0)))
    r.append(rec(0x01C0, b""))
    r.append(rec(0x013D, u16(1)))
    r.append(rec(0x009C, u16(14)))
    for rid in (0x0019, 0x0012, 0x0013, 0x01AF, 0x01BC):
        r.append(rec(rid, u16(0)))
    r.append(rec(0x003D, b"".join(u16(v) for v in (360, 240, 14940, 9150, 0x0038, 0, 0, 1, 600))))
    r.append(rec(0x0040, u16(0)))
    r.append(rec(0x008D, u16(0)))
    r.append(rec(0x0022, u16(0)))
    r.append(rec(0x000E, u16(1)))
    r.append(rec(0x01B7, u16(0)))
    r.append(rec(0x00DA, u16(0)))
    font = (u16(200) + u16(0) + u16(0x7FFF) + u16(400) + u16(0) + bytes([0, 0, 0, 0x7F, 5, 1]) +
            "Arial".encode("utf-16-le"))
    for _ in range(4):
        r.append(rec(0x0031, font))
    for (index, text), length in zip(FORMATS, FORMAT_LENGTHS):
        assert len(text) == length, (text, len(text), length)
        r.append(rec(0x041E, u16(index) + u16(len(text)) + b"\x00" + text.encode("latin-1")))
    for font_index, fmt, prot, used in XFS:
        r.append(rec(0x00E0, u16(font_index) + u16(fmt) + u16(prot) + bytes([0x20, 0, 0, used]) + u32(0) +
                     u32(0) + u16(0x20C0)))
    for xf, builtin in STYLES:
        r.append(rec(0x0293, u16(0x8000 | xf) + bytes([builtin, 0xFF])))
    r.append(rec(0x0160, u16(0)))
    r.append(rec(0x0085, u32(1441) + u16(0) + bytes([6, 0]) + b"Sheet1"))
    r.append(rec(0x008C, u16(1) + u16(598)))
    r.append(rec(0x01C1, u16(0x01C1) + u16(0) + u32(114210)))
    r.append(rec(0x00FC, u32(0) + u32(0)))
    r.append(rec(0x00FF, u16(8)))
    r.append(rec(0x0863, u16(0x0863) + u16(0) + bytes(8) + u32(21) + u32(0) + b"\x98"))
    r.append(rec(0x000A, b""))
    # the sheet
    r.append(rec(0x0809, u16(0x0600) + u16(0x0010) + BOF_REST))
    r.append(rec(0x020B, u32(0) + u32(0) + u32(0) + u32(1625)))
    r.append(rec(0x000D, u16(1)))
    r.append(rec(0x000C, u16(100)))
    r.append(rec(0x000F, u16(1)))
    r.append(rec(0x0011, u16(0)))
    r.append(rec(0x0010, bytes.fromhex("fca9f1d24d62503f")))
    r.append(rec(0x005F, u16(1)))
    r.append(rec(0x002A, u16(0)))
    r.append(rec(0x002B, u16(0)))
    r.append(rec(0x0082, u16(1)))
    r.append(rec(0x0080, bytes(8)))
    r.append(rec(0x0225, u16(0) + u16(255)))
    r.append(rec(0x0081, u16(0x04C1)))
    r.append(rec(0x0014, b""))
    r.append(rec(0x0015, b""))
    r.append(rec(0x0083, u16(0)))
    r.append(rec(0x0084, u16(0)))
    r.append(rec(0x00A1, b"".join(u16(v) for v in (0, 255, 1, 1, 1, 0x0004, 0, 0)) +
                 struct.pack("<dd", 0.5, 0.5) + u16(0)))
    r.append(rec(0x0055, u16(8)))
    r.append(rec(0x0200, u32(0) + u32(0) + u16(0) + u16(0) + u16(0)))
    r.append(rec(0x023E, u16(0x06B6) + u16(0) + u16(0) + u16(64) + u16(0) + u16(0) + u16(0) + bytes(4)))
    r.append(rec(0x001D, bytes([3]) + u16(0) + u16(0) + u16(0) + u16(1) + u16(0) + u16(0) + bytes([0, 0])))
    r.append(rec(0x00EF, u16(0) + u16(0x0037) + u16(0)))
    r.append(rec(0x000A, b""))
    return r


# Record offsets the layout must reproduce (record number -> offset).
CHECK_OFFSETS = {1: 0, 2: 20, 5: 36, 6: 152, 16: 210, 23: 268, 27: 388, 35: 798, 56: 1302, 62: 1350,
                 63: 1356, 69: 1437, 70: 1441, 71: 1461, 88: 1587, 89: 1625, 90: 1631, 91: 1649,
                 92: 1671, 93: 1690, 94: 1700}

SUMMARY_INFORMATION = bytes.fromhex(
    "feff0000050202000000000000000000000000000000000001000000e0859ff2f94f6810ab9108002b27b3d9"
    "30000000980000000700000001000000400000000400000048000000080000005400000012000000600000000c"
    "000000780000000d00000084000000130000009000000002000000e40400001e00000004000000610000001e00"
    "000004000000610000001e000000100000004d6963726f736f667420457863656c004000000080d404e3b96cc3"
    "01400000000092560dba6cc3010300000000000000")

DOCUMENT_SUMMARY_INFORMATION = bytes.fromhex(
    "feff000005020200000000000000000000000000000000000100000002d5cdd59c2e1b10939708002b2cf9ae30"
    "000000c40000000900000001000000500000000f0000005800000017000000640000000b0000006c0000001000"
    "000074000000130000007c00000016000000840000000d0000008c0000000c0000009f00000002000000e40400"
    "001e00000004000000610000000300000038130b000b000000000000000b000000000000000b00000000000000"
    "0b000000000000001e1000000100000007000000536865657431000c100000020000001e0000000b000000576f"
    "726b7368656574730003000000010000000000")


def dir_entry(name, obj_type, left, right, child, start, size, clsid=bytes(16), modified=0):
    encoded = name.encode("utf-16-le") + b"\x00\x00"
    assert len(encoded) <= 64
    e = encoded.ljust(64, b"\x00")
    e += u16(len(encoded)) + bytes([obj_type, 1])  # colour black
    e += u32(left) + u32(right) + u32(child) + clsid + u32(0)
    e += struct.pack("<QQ", 0, modified)
    e += u32(start) + u32(size) + u32(0)
    assert len(e) == 128
    return e


def pad(data, size):
    assert len(data) <= size
    return data + bytes(size - len(data))


def build():
    records = workbook_records()
    assert len(records) == 94
    offset = 0
    for number, r in enumerate(records, 1):
        if number in CHECK_OFFSETS:
            assert offset == CHECK_OFFSETS[number], (number, offset)
        offset += len(r)
    assert offset == 1704
    assert len(SUMMARY_INFORMATION) == 200 and len(DOCUMENT_SUMMARY_INFORMATION) == 244
    workbook = pad(b"".join(records), 4096)

    header = (bytes.fromhex("d0cf11e0a1b11ae1") + bytes(16) + u16(0x003E) + u16(0x0003) + u16(0xFFFE) +
              u16(9) + u16(6) + bytes(6) + u32(0) + u32(1) + u32(25) + u32(0) + u32(4096) +
              u32(ENDOFCHAIN) + u32(0) + u32(ENDOFCHAIN) + u32(0))
    assert len(header) == 76
    header += u32(24) + u32(FREESECT) * 108

    fat = []
    for first in (0, 8, 16):
        fat += list(range(first + 1, first + 8)) + [ENDOFCHAIN]
    fat += [FATSECT, ENDOFCHAIN] + [FREESECT] * 102
    assert len(fat) == 128

    root_clsid = bytes.fromhex("2008020000000000c000000000000046")
    directory = (dir_entry("Root Entry", 5, NOSTREAM, NOSTREAM, 2, ENDOFCHAIN, 0, root_clsid,
                           0x01C8E78DEEB8E9C0) +
                 dir_entry("Workbook", 2, NOSTREAM, NOSTREAM, NOSTREAM, 0, 4096) +
                 dir_entry("\x05SummaryInformation", 2, 1, 3, NOSTREAM, 8, 4096) +
                 dir_entry("\x05DocumentSummaryInformation", 2, NOSTREAM, NOSTREAM, NOSTREAM, 16, 4096))

    data = (header + workbook + pad(SUMMARY_INFORMATION, 4096) + pad(DOCUMENT_SUMMARY_INFORMATION, 4096) +
            b"".join(u32(v) for v in fat) + directory)
    assert len(data) == 13824
    return data


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources",
                                                              "empty_workbook.xls")
    with open(out, "wb") as f:
        f.write(build())


if __name__ == "__main__":
    main()
