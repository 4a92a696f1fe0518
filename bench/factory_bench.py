#!/usr/bin/python3
"""GNOME's thumbnail factory, as its file manager asks it, at size 256: the
time for 200 screens through mirn-thumbnailer against the same 200 pictures
as PNG files through gdk-pixbuf's own thumbnailer, each a generated and saved
thumbnail, in turns (ROUNDS rounds, each order taken in turn), and the
medians and their ratio. Prints figures; asserts none.
  factory_bench.py SCREENS_FOLDER PNG_FOLDER ROUNDS   (a private cache)"""
import os
import statistics
import sys
import time

import gi

gi.require_version("GnomeDesktop", "3.0")
from gi.repository import Gio, GLib, GnomeDesktop  # noqa: E402


def files_of(folder):
    names = sorted(os.listdir(folder))
    out = []
    for name in names:
        gfile = Gio.File.new_for_path(os.path.join(folder, name))
        info = gfile.query_info("standard::content-type,time::modified", Gio.FileQueryInfoFlags.NONE)
        out.append((gfile.get_uri(), info.get_content_type(), info.get_attribute_uint64("time::modified")))
    return out


def thumbnail_all(factory, files):
    """Seconds for the whole set, and how many thumbnails were made."""
    made = 0
    start = time.perf_counter()
    for uri, mime, mtime in files:
        try:
            pixbuf = factory.generate_thumbnail(uri, mime, None)
        except GLib.Error:
            continue
        if pixbuf is not None:
            factory.save_thumbnail(pixbuf, uri, mtime, None)
            made += 1
    return time.perf_counter() - start, made


def main():
    screens, pngs, rounds = files_of(sys.argv[1]), files_of(sys.argv[2]), int(sys.argv[3])
    factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.LARGE)
    sets = {"screens": screens, "PNG": pngs}
    times = {"screens": [], "PNG": []}
    for r in range(rounds):
        order = ["screens", "PNG"] if r % 2 == 0 else ["PNG", "screens"]
        for which in order:
            seconds, made = thumbnail_all(factory, sets[which])
            if made != len(sets[which]):
                print(f"{which}: only {made} of {len(sets[which])} thumbnails made")
            times[which].append(seconds)
    mirn, png = statistics.median(times["screens"]), statistics.median(times["PNG"])
    print(f"{len(screens)} screens through mirn-thumbnailer: median {mirn * 1000:.0f} ms "
          f"({mirn * 1000 / len(screens):.2f} ms each) of {rounds} rounds")
    print(f"{len(pngs)} PNG files through gdk-pixbuf-thumbnailer: median {png * 1000:.0f} ms "
          f"({png * 1000 / len(pngs):.2f} ms each)")
    print(f"screens / PNG: {mirn / png:.2f}x (goal at most 1.0x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
