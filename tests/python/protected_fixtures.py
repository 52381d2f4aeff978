"""Protected workbook streams made from plain ones for the checks, following
the file format's documented algorithms: XOR obfuscation and RC4 (version
1.1, MD5 keys). A FILEPASS record goes after the globals' BOF, the sheets'
stream positions in BOUNDSHEET move by its size, and every record body after
it is encrypted except those the format leaves plain."""

import hashlib
import os
import struct

from cfb_fixtures import build_stream, records

PLAIN_BODIES = {0x0809, 0x002F, 0x00E1, 0x0194, 0x0195, 0x0196, 0x0138}
BOUNDSHEET = 0x0085
PAD = [0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80, 0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00]


def _rc4(key):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    i = j = 0
    while True:
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        yield s[(s[i] + s[j]) & 0xFF]


def _with_file_pass(stream, file_pass_body):
    recs = [(rid, body) for rid, _, body in records(stream)]
    grown = 4 + len(file_pass_body)
    for i, (rid, body) in enumerate(recs):
        if rid == BOUNDSHEET:
            recs[i] = (rid, struct.pack("<I", struct.unpack_from("<I", body)[0] + grown) + body[4:])
    recs.insert(1, (0x002F, file_pass_body))
    return build_stream(recs)


def _encrypt(stream, crypt):
    """Applies crypt(offset, bytes, record_size) to every encrypted part of a body after FILEPASS."""
    out = bytearray(stream)
    seen_file_pass = False
    for rid, pos, body in records(stream):
        if not seen_file_pass:
            seen_file_pass = rid == 0x002F
            continue
        if rid in PLAIN_BODIES:
            continue
        skip = 4 if rid == BOUNDSHEET else 0
        start = pos + 4 + skip
        out[start:pos + 4 + len(body)] = crypt(start, body[skip:], len(body))
    return bytes(out)


def _rc4_block_key(base, block):
    return hashlib.md5(base + struct.pack("<I", block)).digest()


def rc4_protected(stream, password, salt=None):
    """The stream protected with RC4 (version 1.1) under `password`."""
    salt = salt or os.urandom(16)
    h0 = hashlib.md5(password.encode("utf-16-le")).digest()
    base = hashlib.md5((h0[:5] + salt) * 16).digest()[:5]
    verifier = os.urandom(16)
    keys = _rc4(_rc4_block_key(base, 0))
    encrypted = bytes(b ^ next(keys) for b in verifier + hashlib.md5(verifier).digest())
    stream = _with_file_pass(stream, struct.pack("<HHH", 1, 1, 1) + salt + encrypted)

    def crypt(offset, data, _size):
        out = bytearray()
        for k, byte in enumerate(data):
            at = offset + k
            block, within = divmod(at, 1024)
            if k == 0 or within == 0:
                keys = _rc4(_rc4_block_key(base, block))
                for _ in range(within):
                    next(keys)
            out.append(byte ^ next(keys))
        return bytes(out)

    return _encrypt(stream, crypt)


def _xor_key(chars):
    key, base, end = 0, 0x8000, 0xFFFF
    for c in reversed(chars):
        bits = c & 0x7F
        for _ in range(8):
            base = ((base << 1) | (base >> 15)) & 0xFFFF
            if base & 1:
                base ^= 0x1020
            if bits & 1:
                key ^= base
            bits >>= 1
            end = ((end << 1) | (end >> 15)) & 0xFFFF
            if end & 1:
                end ^= 0x1020
    return key ^ end


def _xor_verifier(chars):
    verifier = 0
    for b in reversed([len(chars)] + chars):
        verifier = ((1 if verifier & 0x4000 else 0) | ((verifier << 1) & 0x7FFF)) ^ b
    return verifier ^ 0xCE4B


def xor_protected(stream, password, biff5=False):
    """The stream obfuscated with XOR under `password` (ASCII, at most 15
    characters); `biff5`: an Excel 5.0/95 stream, whose FILEPASS has no type."""
    chars = list(password.encode("latin-1")[:15])
    key = _xor_key(chars)
    array = []
    for i in range(16):
        source = chars[i] if i < len(chars) else PAD[i - len(chars)]
        v = source ^ ((key >> 8) if i & 1 else (key & 0xFF))
        array.append(((v >> 1) | (v << 7)) & 0xFF)
    file_pass = struct.pack("<HH", key, _xor_verifier(chars))
    stream = _with_file_pass(stream, file_pass if biff5 else struct.pack("<H", 0) + file_pass)

    def crypt(offset, data, size):
        out = bytearray()
        for k, byte in enumerate(data):
            rotated = ((byte << 5) | (byte >> 3)) & 0xFF
            out.append(rotated ^ array[(offset + k + size) % 16])
        return bytes(out)

    return _encrypt(stream, crypt)
