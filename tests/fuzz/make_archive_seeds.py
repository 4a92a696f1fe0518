#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_archive_containers into the folder given
(tests/fuzz/corpus/fuzz_archive_containers). A seed's first byte chooses the
target's mode: odd, the rest is a zip or gzip file; even, members to archive,
each a name index, a stored-or-deflated flag, a 16-bit length and its bytes.
Given a second folder (tests/fuzz/corpus/fuzz_pages), writes there the zip of
many members that look like pages and hold none, as fuzz_pages reads a zip: its
first byte names it Art Pack.zip."""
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


def many_members(count, screens):
    """count stored one-byte members named NNNN.tap, which look like tapes and
    hold nothing, and the screens (name, seed) among them by name."""
    members = [("%04d.tap" % i, b"\0") for i in range(count)]
    members += [(name, screen(seed)) for name, seed in screens]
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name, data in members:
            stored = len(data) == 1
            archive.writestr(zipfile.ZipInfo(name, date_time=(1987, 1, 1, 0, 0, 0)), data,
                             compress_type=zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED)
    return buffer.getvalue()


# fuzz_pages' first byte: the index of "Art Pack.zip" among its names.
PAGES_ZIP_NAME = b"\5"


def built(members):
    out = b"\0"
    for index, deflated, data in members:
        out += bytes([index, deflated]) + struct.pack("<H", len(data)) + data
    return out


def main(folder, pages_folder=None):
    seeds = {
        "screen.zip": b"\1" + zipped([("readme.txt", b"text\n"), ("Exolon.scr", screen(1))],
                                      compression=zipfile.ZIP_DEFLATED),
        "stored_tape.zip": b"\1" + zipped([("Manic Miner.tap", tap(2))],
                                          compression=zipfile.ZIP_STORED),
        "tape.gz": b"\1" + gzip.compress(tap(3), mtime=0),
        "built_screen": built([(1, 1, b"readme"), (0, 1, screen(4))]),
        "built_tape": built([(2, 0, tap(5)), (0, 0, screen(6))]),
        "many_members.zip": b"\1" + many_members(600, [("0300 Moon.scr", 7)]),
    }
    write_seeds(folder, seeds)
    if pages_folder:
        write_seeds(pages_folder, {
            "many_members.zip": PAGES_ZIP_NAME + many_members(300, [("0200 Moon.scr", 9),
                                                                     ("0100 Sun.scr", 8)]),
        })


def write_seeds(folder, seeds):
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(*sys.argv[1:3])
