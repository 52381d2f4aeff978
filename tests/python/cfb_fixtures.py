"""Small compound files written for the checks, laid out as some producers do:
one workbook stream, under a name of choice, stored last so that the file can
end where the stream does. Only the header fields a reader needs are set."""

import struct

SECTOR = 512
FREESECT, ENDOFCHAIN, FATSECT = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD
NOSTREAM = 0xFFFFFFFF


def _dir_entry(name, kind, start, size, child=NOSTREAM):
    encoded = name.encode("utf-16-le") + b"\0\0"
    entry = encoded.ljust(64, b"\0") + struct.pack("<HBB", len(encoded), kind, 1)
    entry += struct.pack("<III", NOSTREAM, NOSTREAM, child) + b"\0" * 36
    return entry + struct.pack("<III", start, size, 0)


def compound_file(stream, name="Workbook", cut_to_stream_end=False, stale_mini_fat=False, difat_garbage=False):
    """A compound file holding `stream` (at least 4096 bytes: no mini stream)
    as `name`: header, one FAT sector, one directory sector, the stream.
    `cut_to_stream_end` ends the file where the stream ends, inside its last
    sector; `stale_mini_fat` counts one MiniFAT sector starting at ENDOFCHAIN;
    `difat_garbage` fills the header's unused DIFAT slots with numbers."""
    assert len(stream) >= 4096
    data_sectors = (len(stream) + SECTOR - 1) // SECTOR
    assert 2 + data_sectors <= SECTOR // 4
    fat = [FATSECT, ENDOFCHAIN] + [3 + i if i + 1 < data_sectors else ENDOFCHAIN for i in range(data_sectors)]
    fat += [FREESECT] * (SECTOR // 4 - len(fat))
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16
    header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6
    header += struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, ENDOFCHAIN, 1 if stale_mini_fat else 0, ENDOFCHAIN, 0)
    slots = [0] + [(0x1234 + i if difat_garbage else FREESECT) for i in range(108)]
    header += struct.pack("<109I", *slots)
    directory = _dir_entry("Root Entry", 5, ENDOFCHAIN, 0, child=1) + _dir_entry(name, 2, 2, len(stream))
    directory = directory.ljust(SECTOR, b"\0")
    padded = stream if cut_to_stream_end else stream.ljust(data_sectors * SECTOR, b"\0")
    return header + struct.pack(f"<{SECTOR // 4}I", *fat) + directory + padded


def records(data):
    """(id, position, body) of each record of a BIFF stream."""
    pos = 0
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from("<HH", data, pos)
        yield rid, pos, data[pos + 4:pos + 4 + size]
        pos += 4 + size


def build_stream(recs):
    return b"".join(struct.pack("<HH", rid, len(body)) + body for rid, body in recs)
