#!/usr/bin/env bash
# Fails when a C++ file of the repository is not in the format of
# .clang-format, and names the files (clang-format -i fixes them).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t files < <(find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/format-check.$$; then
  grep -o '^[^:]*' /tmp/format-check.$$ | sort -u | sed 's/^/not formatted: /'
  rm -f /tmp/format-check.$$
  exit 1
fi
rm -f /tmp/format-check.$$
echo "all ${#files[@]} files formatted"
