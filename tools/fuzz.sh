#!/usr/bin/env bash
# Builds the libFuzzer targets in build/fuzz and runs each one for a bounded time.
# Usage, from the repository root:  bash tools/fuzz.sh
#   FUZZ_SECONDS  run time of each target in seconds (default 60)
#   FUZZ_JOBS     how many targets run at once (default: as many as there are cores)
# Each target starts from a copy of its seeds in build/fuzz/corpus-work/<target>,
# so the committed seeds never change; crash inputs land in build/fuzz/artifacts.
# An input that takes longer than 10 s is a finding (libFuzzer's -timeout). At the
# end each target's corpus is run once more, input by input, and its slowest
# input is reported, one line a target.
# Exits non-zero when any target finds a crash, leak, timeout or other fault.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=${FUZZ_SECONDS:-60}
case $seconds in
  '' | *[!0-9]*)
    echo "fuzz.sh: FUZZ_SECONDS must be a whole number of seconds, not '$seconds'" >&2
    exit 2
    ;;
esac

build=build/fuzz
# Seconds one input may take before it counts as a hang.
input_seconds=10
cmake -S . -B "$build" \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DMIRN_FUZZ=ON -DMIRN_TESTS=OFF -DMIRN_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target mirn_fuzz --parallel

# Leaks count as faults; UBSan findings already stop the process.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS UBSAN_OPTIONS

# One target's run: its log, and a result file that the report below reads in
# a fixed order whatever order the runs end in.
run_target() {
  local target=$1 max_len=$2
  local work="$build/corpus-work/$target"
  local artifacts="$build/artifacts/$target"
  local log="$build/logs/$target.log"
  local result="$build/results/$target"
  rm -rf "$work" "$result"
  mkdir -p "$work" "$artifacts" "$(dirname "$log")" "$(dirname "$result")"
  cp tests/fuzz/corpus/"$target"/* "$work"/

  local slowest="$build/results/$target.slowest"
  rm -f "$slowest"
  local status=0
  # -timeout only flags a single input that hangs; the run length itself is
  # bounded by -max_total_time.
  "$build/tests/fuzz/$target" "$work" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout="$input_seconds" \
    -artifact_prefix="$artifacts/" -print_final_stats=1 >"$log" 2>&1 || status=$?

  local done_line
  done_line=$(grep 'DONE' "$log" | tail -n 1 || true)
  if [ "$status" -ne 0 ] || [ -z "$done_line" ]; then
    echo "FAILED $status" >"$result"
    return
  fi

  # The corpus once more, each input given by name, which libFuzzer runs and
  # times one by one ("Executed <input> in <n> ms"); the same timeout holds.
  local replay="$build/logs/$target.replay.log"
  find "$work" -type f -print0 |
    xargs -0 -r "$build/tests/fuzz/$target" -max_len="$max_len" -timeout="$input_seconds" \
      -artifact_prefix="$artifacts/" >"$replay" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAILED $status (replaying the corpus; see $replay)" >"$result"
    return
  fi
  sed -n 's/^Executed \(.*\) in \([0-9]*\) ms$/\2 \1/p' "$replay" | sort -n | tail -n 1 >"$slowest"
  # libFuzzer's last status line: "#<runs> DONE cov: <n> ft: <n> ... exec/s: <n> ..."
  local runs cov ft rate corpus
  runs=$(printf '%s\n' "$done_line" | sed -n 's/^#\([0-9]*\).*/\1/p')
  cov=$(printf '%s\n' "$done_line" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
  ft=$(printf '%s\n' "$done_line" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
  rate=$(printf '%s\n' "$done_line" | sed -n 's/.* exec\/s: \([0-9]*\).*/\1/p')
  corpus=$(ls -1 "$work" | wc -l | tr -d ' ')
  echo "ok, executions $runs, cov $cov, ft $ft, exec/s $rate, corpus $corpus files" >"$result"
}

runs=(
  "fuzz_screen 8192"
  "fuzz_command_line 4096"
  "fuzz_save_name 4096"
  "fuzz_neighbour 4096"
  "fuzz_forms 32768"
  "fuzz_containers 150000"
  "fuzz_archive_members 65536"
  "fuzz_archive_containers 65536"
  "fuzz_temp_names 256"
  "fuzz_pages 150000"
  "fuzz_thumbnail 8192"
)

# The targets run side by side, as many at once as there are cores.
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 1)}
case $jobs in
  '' | *[!0-9]* | 0) jobs=1 ;;
esac
echo "== ${#runs[@]} targets, ${seconds}s each, $jobs at a time"
running=0
for run in "${runs[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  set -- $run
  echo "== $1: ${seconds}s, -max_len=$2"
  run_target "$1" "$2" &
  running=$((running + 1))
done
wait

failed=""
summary=""
for run in "${runs[@]}"; do
  set -- $run
  target=$1
  log="$build/logs/$target.log"
  artifacts="$build/artifacts/$target"
  result=$(cat "$build/results/$target" 2>/dev/null || echo "FAILED (no result)")
  case $result in
    ok,*)
      line="$target: $result"
      echo "$line"
      ;;
    *)
      status=${result#FAILED }
      line="$target: FAILED (exit status $status)"
      echo "$line; last lines of $log:"
      tail -n 40 "$log"
      ls -1 "$artifacts" 2>/dev/null | sed "s|^|  artifact: $artifacts/|"
      failed="$failed $target"
      ;;
  esac
  summary="$summary$line
"
done

echo
echo "== summary"
printf '%s' "$summary"

echo
echo "== slowest input of each target's corpus (limit ${input_seconds} s)"
for run in "${runs[@]}"; do
  set -- $run
  slowest=$(cat "$build/results/$1.slowest" 2>/dev/null || true)
  if [ -n "$slowest" ]; then
    echo "$1: ${slowest%% *} ms, ${slowest#* }"
  else
    echo "$1: not replayed"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzz.sh: faults found in:$failed (inputs under $build/artifacts)" >&2
  exit 1
fi
