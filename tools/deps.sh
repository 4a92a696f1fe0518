# Sourced by tools/run and tools/test: installs with apt-get whatever of the given
# Debian packages is missing. Quick when everything is already there.
mirn_need_packages() {
  missing=""
  for pkg in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing="$missing $pkg"
  done
  [ -z "$missing" ] && return 0
  echo "installing:$missing" >&2
  if [ "$(id -u)" != 0 ]; then
    echo "missing packages:$missing; run as root to install them" >&2
    return 1
  fi
  case "$missing" in
  *:i386*)
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      dpkg --add-architecture i386
    fi
    ;;
  esac
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

# What building and running the Windows program needs.
MIRN_WINDOWS_PACKAGES="cmake make mingw-w64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix \
libz-mingw-w64-dev wine wine32:i386 wine64 xvfb imagemagick"
