#!/bin/sh
# The Windows build's outputs beside the Linux build's, from the same fixture
# folder that the Wine tests left: BMP and -f scr byte for byte, PNG pixel for
# pixel, GIF frame for frame.
# Usage: compare_with_linux.sh LINUX-MIRN-CONVERT WORK-FOLDER IMAGEMAGICK-COMPARE IDENTIFY
set -eu
linux=$1 work=$2 compare=$3 identify=$4
if [ ! -x "$linux" ]; then
  echo "no Linux build of mirn-convert at $linux (build the host-ci preset first)" >&2
  exit 1
fi
status=0
for format in png bmp gif scr; do
  windows=$work/windows-$format
  native=$work/linux-$format
  rm -rf "$native"
  "$linux" "$work/collection" -o "$native" -f "$format" -q
  count=0
  for made in "$native"/*; do
    name=$(basename "$made")
    other=$windows/$name
    count=$((count + 1))
    if [ ! -f "$other" ]; then
      echo "$format: the Windows build wrote no $name" >&2
      status=1
      continue
    fi
    case $format in
      bmp | scr)
        cmp -s "$made" "$other" || { echo "$format: $name differs" >&2; status=1; } ;;
      png | gif)
        frames=$("$identify" "$made" | wc -l)
        theirs=$("$identify" "$other" | wc -l)
        if [ "$frames" != "$theirs" ]; then
          echo "$format: $name has $theirs frames, not $frames" >&2
          status=1
          continue
        fi
        frame=0
        while [ $frame -lt "$frames" ]; do
          differ=$("$compare" -metric AE "$made[$frame]" "$other[$frame]" null: 2>&1 || true)
          if [ "$differ" != 0 ]; then
            echo "$format: $name frame $frame: $differ pixels differ" >&2
            status=1
          fi
          frame=$((frame + 1))
        done ;;
    esac
  done
  if [ "$count" -ne 6 ] || [ "$(ls "$windows" | wc -l)" -ne 6 ]; then
    echo "$format: $count Linux outputs, $(ls "$windows" | wc -l) Windows outputs; 6 each expected" >&2
    status=1
  fi
  echo "$format: $count outputs compared"
done
exit $status
