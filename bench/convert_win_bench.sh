#!/usr/bin/env bash
# Prints the Windows build's figures beside the Linux build's, in one run;
# nothing here passes or fails on a time.
#   under Wine: 2,000 standard screens to PNG with every core, against Wine's
#     `cmd /c copy` of the folder (goal at most 2x), each timed as a whole Wine
#     process;
#   natively: the same 2,000, and 20,000, against `cp -r` (goal at most 1x for
#     20,000).
# Each time is the median of RUNS runs (default 5).
# Usage: bash bench/convert_win_bench.sh LINUX_MIRN_CONVERT MIRN_CONVERT_EXE WINE_PREFIX
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
prefix=$(realpath -m "$3")
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-5}
cores=$(nproc)
work=${TMPDIR:-/tmp}/mirn-convert-win-bench
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
wine_run() { "$root/tools/wine-run" "$prefix" "$@"; }
# The folders as Wine names them: the Linux file system is drive Z:.
win() { echo "Z:${1//\//\\}"; }

for n in 2000 20000; do
  mkdir -p "$work/$n"
  perl "$root/bench/make_screens.pl" "$work/$n" "$n" "Screen v1.0 [" "] (1984)(Publisher & Co).scr" \
    "$root/samples/testcard.scr"
done

now() { date +%s%N; }
# median_ms COMMAND...: runs it $runs times after emptying $work/out, prints the median in ms.
median_ms() {
  local times=() start
  for _ in $(seq "$runs"); do
    rm -rf "$work/out"
    mkdir -p "$work/out"
    sync
    start=$(now)
    "$@" >/dev/null 2>&1
    times+=($((($(now) - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# The Wine server is started once, outside the timings, as a user's session has it.
wine_run "$windows" --version >/dev/null

echo "== under Wine: 2,000 standard screens to PNG, $cores cores (medians of $runs)"
copy_ms=$(median_ms wine_run cmd /c copy "$(win "$work/2000")\\*.scr" "$(win "$work/out")\\")
exe_ms=$(median_ms wine_run "$windows" -q -o "$(win "$work/out")" "$(win "$work/2000")")
echo "cmd /c copy of the folder: $copy_ms ms"
echo "mirn-convert.exe -j $cores: $exe_ms ms: $(ratio "$exe_ms" "$copy_ms")x the copy (goal at most 2x)"
exe1_ms=$(median_ms wine_run "$windows" -q -j 1 -o "$(win "$work/out")" "$(win "$work/2000")")
echo "mirn-convert.exe -j 1: $exe1_ms ms"

copy_folder() { cp -r "$1" "$work/out/copy"; }
for n in 2000 20000; do
  echo "== natively: $n standard screens to PNG, $cores cores (medians of $runs)"
  cp_ms=$(median_ms copy_folder "$work/$n")
  mc_ms=$(median_ms "$linux" -q -o "$work/out" "$work/$n")
  echo "cp -r of the folder: $cp_ms ms"
  echo "mirn-convert -j $cores: $mc_ms ms: $(ratio "$mc_ms" "$cp_ms")x the copy"
  if [ "$n" = 2000 ]; then native_ms=$mc_ms; fi
done
echo "== the Windows build under Wine beside the Linux build, 2,000 screens:" \
  "$(ratio "$exe_ms" "$native_ms")x"
