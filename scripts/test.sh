#!/usr/bin/env bash
# Builds LORIVEX with its tests and runs every test through CTest, then each
# test program whole in one process; non-zero when any fails.
#   scripts/test.sh          the test build
#   scripts/test.sh --asan   the same tests with AddressSanitizer and UBSan
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=test
[ "${1:-}" = --asan ] && mode=asan
source "$root/scripts/setup.sh" "$mode"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$LORIVEX_BUILD"
ctest --output-on-failure --timeout 300 -j "$(nproc)"
# Then each test program whole, in one process, in a shuffled order and twice
# over: a test that leans on what an earlier one left behind (a window, a
# program variable, the clock, the event log) fails here, where CTest's one
# test per process never shows it. The crash test kills 20 children here.
whole="$LORIVEX_BUILD/whole-runs"
rm -rf "$whole"
mkdir -p "$whole"
# A program CTest runs only in part (a filter with a wildcard, such as the
# real-window program's offscreen part) is run whole within that filter.
mapfile -t programs < <(ctest -N -V | sed -n \
  -e 's/^.*Test command: \(.*\) "\(--gtest_filter=[^"]*\*\)"$/\1 \2/p' \
  -e 't' -e 's/^.*Test command: \(.*\) "--gtest_filter=.*$/\1/p' | sort -u)
if [ "${#programs[@]}" -eq 0 ]; then
  echo "no test programs found in CTest" >&2
  exit 1
fi
export whole
# The command runs in a shell of its own and expands there; on a failure its
# output shows the seed of the order (--gtest_random_seed) to run it again.
# shellcheck disable=SC2016
printf '%s\0' "${programs[@]}" | xargs -0 -P "$(nproc)" -I{} bash -c '
  program=${1%% --gtest_filter=*}
  filter=()
  [ "$program" = "$1" ] || filter=("--gtest_filter=${1#* --gtest_filter=}")
  log="$whole/$(basename "$program").log"
  cd "$(dirname "$program")" &&
    QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LORIVEX_CRASH_KILLS=20 timeout 1800 \
      "$program" "${filter[@]}" --gtest_shuffle --gtest_repeat=2 --gtest_brief=1 >"$log" 2>&1 ||
    echo "exit status $?" >"$log.failed"' _ {} || true
failed=0
for program in "${programs[@]}"; do
  name=$(basename "${program%% --gtest_filter=*}")
  if [ -e "$whole/$name.log.failed" ]; then
    echo "whole, shuffled, twice: $name FAILED ($(cat "$whole/$name.log.failed")); its output:"
    cat "$whole/$name.log"
    failed=1
  else
    echo "whole, shuffled, twice: $name passed"
  fi
done
exit "$failed"
