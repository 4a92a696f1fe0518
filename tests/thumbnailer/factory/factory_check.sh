#!/usr/bin/env bash
# mirn-thumbnailer with a real client, as a user of GNOME Files gets it: the
# release's .deb installed into the real /usr with apt-get (dpkg's triggers
# then update the MIME database), GNOME's thumbnail factory (which runs
# thumbnailers inside bubblewrap) asked for the fixtures' thumbnails into a
# private cache (factory_check.py), and the package removed again, its types
# with it. It needs root, and says so and skips without it. One run at a time
# on a machine: the package is the system's.
# Usage: bash factory_check.sh DEB WRITE_FACTORY_FIXTURES
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
deb=$(readlink -f "$1")
write_fixtures=$(readlink -f "$2")
fail() { echo "factory check: $*" >&2; exit 1; }
if [ "$(id -u)" != 0 ]; then
  echo "factory check: SKIPPED, not run as root (it installs $deb into /usr)"
  exit 0
fi
[ -f "$deb" ] || fail "no package $deb: run tools/release first"
[ -x "$write_fixtures" ] || fail "no fixture writer $write_fixtures: build the host-ci preset first"
package=$(dpkg-deb -f "$deb" Package)
# apt-get waits for another's lock rather than failing.
apt=(apt-get -y -q -o DPkg::Lock::Timeout=600)
python=/usr/bin/python3

work=$(mktemp -d)
exec 9>/run/lock/mirn-thumbnailer-factory-check.lock
flock 9
cleanup() {
  DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge "$package" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
if [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)" = installed ]; then
  echo "factory check: $package is installed already; it is replaced, and removed at the end"
fi

"$write_fixtures" "$work/fixtures" || fail "the fixtures could not be written"
echo "== $package installed from $deb"
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt-get could not install $deb:"$'\n'"$(cat "$work/apt.log")"
[ -x /usr/bin/mirn-thumbnailer ] || fail "the package put no /usr/bin/mirn-thumbnailer in place"

# A private home and cache, as a new user's session has them.
mkdir -p "$work/home"
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" LANG=C.UTF-8 \
  "$python" "$here/factory_check.py" "$work/fixtures" || fail "GNOME's thumbnail factory check FAILED"

echo "== $package removed"
DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge "$package" >"$work/apt.log" 2>&1 ||
  fail "apt-get could not remove $package:"$'\n'"$(cat "$work/apt.log")"
[ ! -e /usr/share/thumbnailers/mirn.thumbnailer ] || fail "the thumbnailer entry is still there"
left=$(env -i PATH=/usr/bin:/bin HOME="$work/home" "$python" -c '
from gi.repository import Gio
print(Gio.content_type_guess("Exolon.tzx", None)[0])')
[ "$left" != application/x-spectrum-tzx ] || fail "the MIME database still has the package's types"
echo "factory check: all good, and $package is removed"
