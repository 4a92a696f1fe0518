#!/usr/bin/env python3
"""Writes a zip with Python's zipfile, for the zip container's tests.

Usage: make_test_zip.py OUT [options] NAME=PATH ...
  --store         members stored rather than deflated
  --descriptor    written to a stream that cannot seek: sizes and CRC follow
                  each member in a data descriptor
  --zip64         ZIP64 throughout: local and central extra fields and the
                  ZIP64 end record, however small the archive
  --comment TEXT  the archive's comment (\\x escapes allowed)
  --method NAME   bzip2 or lzma for every member
Members are written in the order given, each dated 1 January 1987.
"""
import io
import sys
import zipfile


class Unseekable(io.RawIOBase):
    def __init__(self, out):
        self.out = out

    def writable(self):
        return True

    def write(self, data):
        self.out.write(data)
        return len(data)


def main(argv):
    out = argv[1]
    method = zipfile.ZIP_DEFLATED
    descriptor = zip64 = False
    comment = b""
    members = []
    args = iter(argv[2:])
    for arg in args:
        if arg == "--store":
            method = zipfile.ZIP_STORED
        elif arg == "--descriptor":
            descriptor = True
        elif arg == "--zip64":
            zip64 = True
        elif arg == "--comment":
            comment = next(args).encode("latin-1").decode("unicode_escape").encode("latin-1")
        elif arg == "--method":
            method = {"bzip2": zipfile.ZIP_BZIP2, "lzma": zipfile.ZIP_LZMA}[next(args)]
        else:
            name, path = arg.split("=", 1)
            members.append((name, path))
    if zip64:
        # zipfile writes ZIP64 records only past these limits; lowered, it writes
        # them for every member and for the end of the archive.
        zipfile.ZIP64_LIMIT = 0
        zipfile.ZIP_FILECOUNT_LIMIT = 0
    with open(out, "wb") as raw:
        target = Unseekable(raw) if descriptor else raw
        with zipfile.ZipFile(target, "w", compression=method) as archive:
            archive.comment = comment
            for name, path in members:
                info = zipfile.ZipInfo(name, date_time=(1987, 1, 1, 0, 0, 0))
                info.compress_type = method
                with open(path, "rb") as f:
                    data = f.read()
                with archive.open(info, "w", force_zip64=zip64) as member:
                    member.write(data)


if __name__ == "__main__":
    main(sys.argv)
