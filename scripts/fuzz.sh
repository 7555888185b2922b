#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each for a
# while from its committed seeds; non-zero when any run finds a crash, a
# sanitizer report, a hang or a leak.
#   scripts/fuzz.sh        30 seconds a target
#   scripts/fuzz.sh 600    as many seconds a target as given
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-30}
source "$root/scripts/setup.sh" fuzz

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
for target in criteria cp932; do
  work="$LORIVEX_BUILD/runs/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  dict=()
  [ -f "$root/fuzz/$target.dict" ] && dict=("-dict=$root/fuzz/$target.dict")
  # What the run finds goes to the scratch corpus first named; the committed
  # seeds (among them the inputs of past faults) are only read.
  if "$LORIVEX_BUILD/fuzz/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
      -max_len=8192 -artifact_prefix="$work/artifacts/" \
      "$work/corpus" "$root/fuzz/corpus/$target" >"$work/log" 2>&1; then
    echo "fuzz_$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/log" | tail -n 1)"
  else
    echo "fuzz_$target: FAILED; the end of $work/log (the input is in $work/artifacts):" >&2
    tail -n 40 "$work/log" >&2
    failed=1
  fi
done
exit "$failed"
