#!/usr/bin/python3
"""GNOME's thumbnail factory, the one its file manager uses, asked for the
fixtures' thumbnails with mirn-thumbnailer installed: each file's type as GIO
reports it, its thumbnail at 128 and 256 as the factory caches it, held
against the reference pixels (exact at 256, a reduction's rounding at 128),
and no thumbnail for the files that show none.
  factory_check.py FIXTURES_FOLDER   (HOME and XDG_CACHE_HOME the test's own)"""
import os
import sys

import gi

gi.require_version("GnomeDesktop", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GLib, GnomeDesktop  # noqa: E402

SIZES = {128: GnomeDesktop.DesktopThumbnailSize.NORMAL, 256: GnomeDesktop.DesktopThumbnailSize.LARGE}
# Types that names alone give, as a file manager's listing asks before any content.
NAMED_TYPES = {
    "Art.mlt": "image/x-zx-spectrum-screen",
    "Border.bsc": "image/x-zx-spectrum-screen",
    "Next.sl2": "image/x-zx-spectrum-screen",
    "CELLS.CHR$": "image/x-zx-spectrum-screen",
    "Game.SCL": "application/x-spectrum-scl",
    "Tape.pzx": "application/x-spectrum-pzx",
    "Snap.szx": "application/x-spectrum-szx",
    "Replay.rzx": "application/x-spectrum-rzx",
    "Plus3.dsk": "application/x-spectrum-dsk",
    # Other programs' globs stay theirs.
    "Disk.img": "application/x-raw-disk-image",
    "Pack.zip": "application/zip",
    "Screen.scr.gz": "application/gzip",
    "ls.1": "application/x-troff-man",
}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def pixels_of(pixbuf):
    """Red, green, blue a pixel, rows from the top, whatever the pixbuf holds."""
    data = pixbuf.get_pixels()
    channels, stride = pixbuf.get_n_channels(), pixbuf.get_rowstride()
    out = bytearray()
    for y in range(pixbuf.get_height()):
        row = data[y * stride:y * stride + pixbuf.get_width() * channels]
        for x in range(pixbuf.get_width()):
            out += row[x * channels:x * channels + 3]
    return bytes(out)


def largest_difference(a, b):
    return max((abs(x - y) for x, y in zip(a, b)), default=0) if len(a) == len(b) else -1


def main():
    folder = sys.argv[1]
    files = os.path.join(folder, "files")
    for name, want in NAMED_TYPES.items():
        guessed, _ = Gio.content_type_guess(name, None)
        check(guessed == want, f"{name}: GIO guesses {guessed}, not {want}")
    with open(os.path.join(folder, "fixtures.tsv"), encoding="utf-8") as listing:
        rows = [line.rstrip("\n").split("\t") for line in listing if line.strip()]
    for name, mime, w128, h128, e128, w256, h256, e256, index in rows:
        path = os.path.join(files, name)
        gfile = Gio.File.new_for_path(path)
        info = gfile.query_info("standard::content-type,time::modified", Gio.FileQueryInfoFlags.NONE)
        reported = info.get_content_type()
        check(reported == mime, f"{name}: GIO reports {reported}, not {mime}")
        uri, mtime = gfile.get_uri(), info.get_attribute_uint64("time::modified")
        wanted = {128: (int(w128), int(h128), e128 == "1"), 256: (int(w256), int(h256), e256 == "1")}
        for side, size in SIZES.items():
            factory = GnomeDesktop.DesktopThumbnailFactory.new(size)
            check(factory.can_thumbnail(uri, reported, mtime),
                  f"{name}: the factory has no thumbnailer for {reported}")
            width, height, exact = wanted[side]
            try:
                made = factory.generate_thumbnail(uri, reported, None)
            except GLib.Error as error:
                made = None
                check(not width, f"{name} at {side}: no thumbnail ({error.message})")
            if made is None:
                check(not width, f"{name} at {side}: no thumbnail")
                print(f"{name} at {side}: no thumbnail")
                continue
            check(width, f"{name} at {side}: a thumbnail, though it shows no screen")
            if not width:
                continue
            factory.save_thumbnail(made, uri, mtime, None)
            cached = factory.lookup(uri, mtime)
            check(cached is not None, f"{name} at {side}: the thumbnail is not cached")
            if cached is None:
                continue
            pixbuf = GdkPixbuf.Pixbuf.new_from_file(cached)
            got = (pixbuf.get_width(), pixbuf.get_height())
            check(got == (width, height), f"{name} at {side}: {got}, not {(width, height)}")
            if got != (width, height):
                continue
            with open(os.path.join(folder, "expected", f"{index}-{side}.rgb"), "rb") as f:
                expected = f.read()
            difference = largest_difference(pixels_of(pixbuf), expected)
            # A reduction's means may differ from the reference's floating
            # point by a tie rounded the other way.
            check(difference == 0 if exact else 0 <= difference <= 1,
                  f"{name} at {side}: pixels differ by up to {difference}")
            print(f"{name} at {side}: {width} x {height}, "
                  + ("exact" if difference == 0 else f"within {difference}"))
        if not int(w128):
            # As a file manager records it, so that it asks no more.
            GnomeDesktop.DesktopThumbnailFactory.new(SIZES[128]).create_failed_thumbnail(uri, mtime, None)
            for size in SIZES.values():
                check(GnomeDesktop.DesktopThumbnailFactory.new(size).lookup(uri, mtime) is None,
                      f"{name}: a thumbnail is cached")
    if failures:
        print(f"factory check: {len(failures)} FAILED")
        return 1
    print("factory check: all good")
    return 0


if __name__ == "__main__":
    sys.exit(main())
