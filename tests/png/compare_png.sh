#!/bin/sh
# Writes the encoder's PNG files with a Windows program, then reads each back with
# ImageMagick and compares its header and every pixel with the reference beside it.
# Usage: compare_png.sh CONVERT IDENTIFY FOLDER FOLDER_AS_WINDOWS_SEES_IT WRITER...
set -eu
convert=$1
identify=$2
folder=$3
windows_folder=$4
shift 4

rm -rf "$folder"
mkdir -p "$folder"
"$@" "$windows_folder"

count=0
failed=0
for png in "$folder"/*.png; do
  [ -f "$png" ] || continue
  count=$((count + 1))
  # From standard input: ImageMagick reads brackets in some paths as a frame choice.
  header=$("$identify" -format '%w %h %[png:IHDR.bit-depth-orig] %[png:IHDR.color-type-orig] %m' png:- <"$png")
  if [ "$header" != "256 192 4 3 PNG" ]; then
    echo "$png: width, height, bit depth, colour type, format are $header"
    failed=1
  fi
  got="$folder/read-back.rgb"
  "$convert" png:- -depth 8 "rgb:$got" <"$png"
  if ! cmp -s "$got" "${png%.png}.rgb"; then
    difference=$(cmp "$got" "${png%.png}.rgb" 2>&1 || true)
    byte=$(echo "$difference" | sed -n 's/.* byte \([0-9]*\),.*/\1/p')
    if [ -n "$byte" ]; then
      pixel=$(((byte - 1) / 3))
      echo "$png: pixels differ from the reference, first at x $((pixel % 256)) y $((pixel / 256))"
    else
      echo "$png: $difference"
    fi
    failed=1
  fi
done
if [ "$count" -ne 6 ]; then
  echo "$folder: $count PNG files, expected 6"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "$count PNG files read back as their reference pixels"
exit "$failed"
