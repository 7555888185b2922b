#!/usr/bin/env bash
# Builds LORIVEX with its tests and runs every test; non-zero when any fails.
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
