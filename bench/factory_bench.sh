#!/usr/bin/env bash
# GNOME's thumbnail factory on 200 screens at size 256 through mirn-thumbnailer,
# against the same 200 pictures as PNG files (written by mirn-convert) through
# gdk-pixbuf's thumbnailer (factory_bench.py), with the package installed into
# the real /usr for the run and removed after; as root only, which it says.
# Nothing here passes or fails on a time.
# Usage: bash bench/factory_bench.sh DEB MIRN_CONVERT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deb=$(readlink -f "$1")
convert=$(readlink -f "$2")
rounds=${ROUNDS:-5}
if [ "$(id -u)" != 0 ]; then
  echo "(the factory's figures need root, to install $deb into /usr: skipped)"
  exit 0
fi
package=$(dpkg-deb -f "$deb" Package)
apt=(apt-get -y -q -o DPkg::Lock::Timeout=600)
work=$(mktemp -d)
# One at a time with the factory check: the package is the system's.
exec 9>/run/lock/mirn-thumbnailer-factory-check.lock
flock 9
cleanup() {
  DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge "$package" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/screens" "$work/png" "$work/home"
perl "$root/bench/make_screens.pl" "$work/screens" 200 "Screen v1.0 [" "] (1984)(Publisher & Co).scr" \
  "$root/samples/testcard.scr"
"$convert" -q -o "$work/png" "$work/screens"
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; exit 1; }
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" LANG=C.UTF-8 \
  /usr/bin/python3 "$root/bench/factory_bench.py" "$work/screens" "$work/png" "$rounds"
