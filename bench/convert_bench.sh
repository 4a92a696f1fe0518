#!/usr/bin/env bash
# Prints mirn-convert's figures; nothing here passes or fails on a time.
#   20,000 standard screens to PNG with every core, against `cp -r` of the folder;
#   per file, on one core and on all;
#   peak resident size at 1,000 and at 20,000 files;
#   20,000 screens in one zip to PNG, against `unzip -q` of that zip;
#   a second run over a folder converted beside its screens (to GIF after PNG),
#   against the first, and a --force run over the converted folder, against a
#   fresh one; --force over outputs that differ (another palette) too;
#   --update over a converted folder, against a fresh run;
#   peak resident size for a zip whose members claim 4 GiB each.
# Each time is the median of RUNS runs (default 5), all in this one run.
# Usage: bash bench/convert_bench.sh PATH_TO_MIRN_CONVERT
set -euo pipefail
program=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-5}
cores=$(nproc)
work=${TMPDIR:-/tmp}/mirn-convert-bench
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# Drawn screens, not noise (bench/make_screens.pl).
make_folder() {  # make_folder DIR COUNT NAME_PREFIX NAME_SUFFIX
  mkdir -p "$1"
  perl "$root/bench/make_screens.pl" "$1" "$2" "$3" "$4" "$root/samples/testcard.scr"
}
make_folder "$work/20000" 20000 "Screen v1.0 [" "] (1984)(Publisher & Co).scr"
make_folder "$work/1000" 1000 "Screen v1.0 [" "] (1984)(Publisher & Co).scr"
make_folder "$work/few" 300 "Screen [" "] (1984).scr"

now() { date +%s%N; }
# median_ms COMMAND...: runs it $runs times after clearing $work/out, prints the median in ms.
median_ms() {
  local times=() start
  for _ in $(seq "$runs"); do
    rm -rf "$work/out"
    mkdir -p "$work/out"
    start=$(now)
    "$@" >/dev/null
    times+=($((($(now) - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# median_after_ms SETUP COMMAND...: runs SETUP (not timed), syncs so that its
# writes do not land in the timing, then times COMMAND; the median of $runs runs.
median_after_ms() {
  local setup=$1 times=() start
  shift
  for _ in $(seq "$runs"); do
    "$setup"
    sync
    start=$(now)
    "$@" >/dev/null
    times+=($((($(now) - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}
# The folder of 20,000 screens, fresh, with nothing converted beside them.
fresh_collection() { rm -rf "$work/coll"; cp -r "$work/20000" "$work/coll"; }
converted_collection() { fresh_collection; "$program" -q -f png "$work/coll"; }
# The same run again exits 1 (every output exists); that is its figure, not a failure.
again() { "$@" 2>/dev/null || [ $? = 1 ]; }

copy_folder() { cp -r "$1" "$work/out/copy"; }

echo "== mirn-convert: 20,000 standard screens to PNG, $cores cores (medians of $runs)"
sync
cp_ms=$(median_ms copy_folder "$work/20000")
mc_ms=$(median_ms "$program" -q -o "$work/out" "$work/20000")
echo "cp -r of the folder: $cp_ms ms"
echo "mirn-convert -j $cores: $mc_ms ms: $(ratio "$mc_ms" "$cp_ms")x the copy (goal at most 2x)"

# Another program's reader of Spectrum screens is no yardstick here: the
# converter is timed per file on its own, one core and every core.
echo "== per file, 300 screens, the process's start included (medians of $runs)"
mc1=$(median_ms "$program" -q -j 1 -o "$work/out" "$work/few")
mcn=$(median_ms "$program" -q -o "$work/out" "$work/few")
per() { awk -v t="$1" 'BEGIN {printf "%.1f", t * 1000 / 300}'; }
echo "one core: $(per "$mc1") us a file; all $cores cores: $(per "$mcn") us a file"

echo "== peak resident size (GNU time)"
for n in 1000 20000; do
  rm -rf "$work/out"
  kb=$(/usr/bin/time -f %M "$program" -q -o "$work/out" "$work/$n" 2>&1 >/dev/null | tail -n 1)
  echo "$n files: $kb KiB"
done

echo "== 20,000 screens in one zip to PNG, against unzip -q of it (medians of $runs)"
(cd "$work/20000" && zip -q -r "$work/screens.zip" .)
unzip_ms=$(median_ms unzip -q -d "$work/out" "$work/screens.zip")
zip_ms=$(median_ms "$program" -q -o "$work/out" "$work/screens.zip")
echo "unzip -q: $unzip_ms ms"
echo "mirn-convert of the zip: $zip_ms ms: $(ratio "$zip_ms" "$unzip_ms")x unzip (goal at most 2x)"

echo "== a second run over a converted folder of 20,000 screens (medians of $runs)"
first_png=$(median_after_ms fresh_collection "$program" -q -f png "$work/coll")
first_gif=$(median_after_ms fresh_collection "$program" -q -f gif "$work/coll")
second_gif=$(median_after_ms converted_collection "$program" -q -f gif "$work/coll")
second_png=$(median_after_ms converted_collection again "$program" -q -f png "$work/coll")
force_png=$(median_after_ms converted_collection "$program" -q --force -f png "$work/coll")
force_other=$(median_after_ms converted_collection "$program" -q --force --palette 3 -f png "$work/coll")
echo "first run, PNG beside the screens: $first_png ms; GIF: $first_gif ms"
echo "second run, GIF beside the PNG outputs: $second_gif ms: $(ratio "$second_gif" "$first_gif")x the first GIF run (goal 1x)"
echo "second run, PNG again (every output exists, each reported): $second_png ms: $(ratio "$second_png" "$first_png")x the first PNG run"
echo "--force PNG over the PNG outputs: $force_png ms: $(ratio "$force_png" "$first_png")x the first PNG run (goal at most 1.5x)"
echo "--force PNG of another palette over them: $force_other ms: $(ratio "$force_other" "$first_png")x the first PNG run"
update_png=$(median_after_ms converted_collection "$program" -q --update -f png "$work/coll")
echo "--update PNG over the PNG outputs: $update_png ms: $(ratio "$update_png" "$first_png")x the first PNG run (goal at most 0.2x)"

# A zip whose central directory claims 4 GiB for each of its screens: what is
# held is bounded by what is read, never by what a header claims.
echo "== peak resident size, a zip whose members claim 4 GiB each (GNU time)"
perl -e '
  my ($out, $card) = @ARGV;
  open(my $in, "<:raw", $card) or die; local $/; my $screen = <$in>; close $in;
  my ($body, $central) = ("", "");
  for my $i (0 .. 63) {
    my $name = sprintf("Claims 4 GiB [%02d] & more.scr", $i);
    my $offset = length $body;
    my $crc = 0;  # stored members; the claim, not the data, is the point
    $body .= pack("VvvvvvVVVvv", 0x04034b50, 20, 0, 0, 0, 0, $crc, length $screen, 0xFFFFFFF0, length $name, 0) . $name . $screen;
    $central .= pack("VvvvvvvVVVvvvvvVV", 0x02014b50, 20, 20, 0, 0, 0, 0, $crc, length $screen, 0xFFFFFFF0, length $name, 0, 0, 0, 0, 0, $offset) . $name;
  }
  open(my $o, ">:raw", $out) or die;
  print $o $body, $central, pack("VvvvvVVv", 0x06054b50, 0, 0, 64, 64, length $central, length $body, 0);
  close $o;' "$work/claims.zip" "$root/samples/testcard.scr"
rm -rf "$work/out"
kb=$(/usr/bin/time -f %M "$program" -q -o "$work/out" "$work/claims.zip" 2>&1 >/dev/null | tail -n 1)
echo "claims.zip: $kb KiB (goal below 65536 KiB)"
