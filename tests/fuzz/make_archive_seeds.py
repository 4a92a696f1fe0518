#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_archive_containers into the folder given
(tests/fuzz/corpus/fuzz_archive_containers). A seed's first byte chooses the
target's mode: odd, the rest is a zip or gzip file; even, members to archive,
each a name index, a stored-or-deflated flag, a 16-bit length and its bytes."""
import gzip
import io
import os
import struct
import sys
import zipfile


def screen(seed):
    return bytes((i * 7 + seed) & 0xFF if (i // 48) % 3 == 0 else (seed * 29 + i // 48) & 0xFF
                 for i in range(6912))


def tape_block(flag, data):
    block = bytes([flag]) + data
    check = 0
    for b in block:
        check ^= b
    return block + bytes([check])


def tap(seed):
    header = bytes([3]) + b"screen    " + struct.pack("<HHH", 6912, 16384, 32768)
    out = b""
    for block in (tape_block(0, header), tape_block(0xFF, screen(seed))):
        out += struct.pack("<H", len(block)) + block
    return out


def zipped(members, **options):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", **options) as archive:
        for name, data in members:
            archive.writestr(zipfile.ZipInfo(name, date_time=(1987, 1, 1, 0, 0, 0)), data,
                             compress_type=options.get("compression", zipfile.ZIP_DEFLATED))
    return buffer.getvalue()


def built(members):
    out = b"\0"
    for index, deflated, data in members:
        out += bytes([index, deflated]) + struct.pack("<H", len(data)) + data
    return out


def main(folder):
    seeds = {
        "screen.zip": b"\1" + zipped([("readme.txt", b"text\n"), ("Exolon.scr", screen(1))],
                                      compression=zipfile.ZIP_DEFLATED),
        "stored_tape.zip": b"\1" + zipped([("Manic Miner.tap", tap(2))],
                                          compression=zipfile.ZIP_STORED),
        "tape.gz": b"\1" + gzip.compress(tap(3), mtime=0),
        "built_screen": built([(1, 1, b"readme"), (0, 1, screen(4))]),
        "built_tape": built([(2, 0, tap(5)), (0, 0, screen(6))]),
    }
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
