#!/usr/bin/env bash
# The stand-ins are written in single quotes: they expand when they run.
# shellcheck disable=SC2016
# Checks what the set-up of the two commands and CI does, without installing
# or building anything: copies of setup.sh, run.sh and .ci/run run in a
# scratch tree against stand-ins for id, sudo, dpkg-query, apt-get and cmake
# that write down how they were called.
#   scripts/setup-check.sh      non-zero when any case fails
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A fresh tree: the scripts under test, the stand-ins, a PATH that holds only
# the stand-ins and the few real tools the scripts need (so a real sudo on
# this machine never counts).
fresh() {
  tree="$scratch/case$((++case_no))"
  mkdir -p "$tree/repo/scripts" "$tree/repo/.ci" "$tree/repo/docs" "$tree/repo/packaging" "$tree/bin" "$tree/home"
  cp "$root/scripts/setup.sh" "$root/scripts/run.sh" "$tree/repo/scripts/"
  cp "$root/packaging/lorivex" "$tree/repo/packaging/"
  cp "$root/.ci/run" "$tree/repo/.ci/run"
  printf 'readme\n' >"$tree/repo/docs/Readme.txt"
  log="$tree/calls.log"
  : >"$log"
  for tool in bash dirname env grep mkdir cp nproc cat tail readlink; do
    ln -s "$(command -v "$tool")" "$tree/bin/$tool"
  done
  stub id 'echo "${FAKE_UID:-1000}"'
  # FAKE_INSTALLED=all: every package is there; otherwise none is.
  stub dpkg-query 'if [ "${FAKE_INSTALLED:-}" = all ]; then printf "install ok installed"; else exit 1; fi'
  stub apt-get 'echo "apt-get $*" >>"$CALLS"; exit "${FAKE_APT_RC:-0}"'
  stub cmake 'echo "cmake $*" >>"$CALLS"
    if [ "$1" = -S ]; then while [ "$1" != -B ]; do shift; done; mkdir -p "$2"; : >"$2/build.ninja"; fi'
  export CALLS="$log"
}

stub() {
  printf '#!/bin/bash\n%s\n' "$2" >"$tree/bin/$1"
  chmod +x "$tree/bin/$1"
}

with_sudo() {
  stub sudo 'echo "sudo $*" >>"$CALLS"; exec "$@"'
}

# Runs a command of the tree with the tree's PATH; its output in $out.
run_in_tree() {
  out=$(cd "$tree" && env -i PATH="$tree/bin" HOME="$tree/home" CALLS="$log" \
    FAKE_UID="${FAKE_UID:-1000}" FAKE_INSTALLED="${FAKE_INSTALLED:-}" FAKE_APT_RC="${FAKE_APT_RC:-0}" \
    "$BASH" "$@" 2>&1)
  rc=$?
}

calls() { cat "$log"; }
case_no=0

# Not root, no sudo, packages missing: a clear message, nothing installed or built.
fresh
FAKE_UID=1000 FAKE_INSTALLED='' run_in_tree repo/scripts/setup.sh run
[ "$rc" -ne 0 ] || fail "no root and no sudo: exit status 0"
[[ $out == *"missing: "*"qt6-base-dev"* ]] || fail "no root and no sudo: the missing packages are not named: $out"
[[ $out == *"sudo is not installed"* && $out == *"as root"* ]] || fail "no root and no sudo: no advice: $out"
[[ $out != *"LORIVEX: installing"* ]] || fail "no root and no sudo: claims to be installing: $out"
[ -z "$(calls)" ] || fail "no root and no sudo: ran $(calls)"

# Not root, with sudo: apt-get through sudo, then the build.
fresh
with_sudo
FAKE_UID=1000 FAKE_INSTALLED='' run_in_tree repo/scripts/setup.sh run
[ "$rc" -eq 0 ] || fail "with sudo: exit status $rc: $out"
grep -q '^sudo env DEBIAN_FRONTEND=noninteractive apt-get install .*qt6-base-dev' "$log" ||
  fail "with sudo: apt-get install not run through sudo: $(calls)"
grep -q '^cmake --build ' "$log" || fail "with sudo: nothing built"

# Root: apt-get itself, never sudo, even where there is one.
fresh
with_sudo
FAKE_UID=0 FAKE_INSTALLED='' run_in_tree repo/scripts/setup.sh test
[ "$rc" -eq 0 ] || fail "as root: exit status $rc: $out"
grep -q '^apt-get install .*libgtest-dev' "$log" || fail "as root: test packages not installed: $(calls)"
! grep -q '^sudo' "$log" || fail "as root: used sudo: $(calls)"

# The fuzz mode: clang and its libFuzzer runtime instead of the test packages,
# its own build folder configured for clang.
fresh
FAKE_UID=0 FAKE_INSTALLED='' run_in_tree repo/scripts/setup.sh fuzz
[ "$rc" -eq 0 ] || fail "fuzz: exit status $rc: $out"
grep -q '^apt-get install .* clang libclang-rt-14-dev' "$log" || fail "fuzz: clang not installed: $(calls)"
! grep -q 'libgtest-dev' "$log" || fail "fuzz: test packages installed: $(calls)"
grep -q "^cmake -S .* -B $tree/repo/build/fuzz .*-DCMAKE_CXX_COMPILER=clang++ .*-DLORIVEX_FUZZ=ON" "$log" ||
  fail "fuzz: build/fuzz not configured for clang: $(calls)"

# apt-get failing: a clear message and a non-zero status, no build.
fresh
FAKE_UID=0 FAKE_INSTALLED='' FAKE_APT_RC=100 run_in_tree repo/scripts/setup.sh run
[ "$rc" -ne 0 ] || fail "apt-get failing: exit status 0"
[[ $out == *"could not install"* ]] || fail "apt-get failing: no message: $out"
! grep -q '^cmake' "$log" || fail "apt-get failing: built anyway"

# Nothing missing: no apt-get at all; the second run reuses the build.
fresh
with_sudo
FAKE_UID=1000 FAKE_INSTALLED=all run_in_tree repo/scripts/setup.sh run
[ "$rc" -eq 0 ] || fail "nothing missing: exit status $rc: $out"
grep -q '^cmake -S .*-DCMAKE_BUILD_TYPE=Release' "$log" || fail "first run: no release configure: $(calls)"
! grep -q '^sudo\|^apt-get' "$log" || fail "nothing missing: ran $(calls)"
: >"$log"
FAKE_UID=1000 FAKE_INSTALLED=all run_in_tree repo/scripts/setup.sh run
[ "$(calls)" = "cmake --build $tree/repo/build/release" ] ||
  fail "second run: expected only the incremental build, got: $(calls)"

# run.sh: prepares a program folder that does not exist, starts the program
# there; a folder that exists is left as it is.
fresh
mkdir -p "$tree/repo/build/release/src"
: >"$tree/repo/build/release/build.ninja"
printf '#!/bin/bash\necho "started in $(builtin pwd) with [$*]"\n' >"$tree/repo/build/release/src/lorivex"
chmod +x "$tree/repo/build/release/src/lorivex"
FAKE_INSTALLED=all run_in_tree repo/scripts/run.sh
[ "$rc" -eq 0 ] || fail "run.sh: exit status $rc: $out"
[ -d "$tree/home/LORIVEX/RefFile" ] || fail "run.sh: ~/LORIVEX/RefFile not made"
[ -f "$tree/home/LORIVEX/Readme.txt" ] || fail "run.sh: the documents not copied"
[[ $out == *"started in $tree/home/LORIVEX with []"* ]] || fail "run.sh: not started in ~/LORIVEX: $out"
mkdir -p "$tree/kept"
FAKE_INSTALLED=all run_in_tree repo/scripts/run.sh "$tree/kept"
[[ $out == *"started in $tree/kept with []"* ]] || fail "run.sh with a folder: not started there: $out"
[ ! -e "$tree/kept/RefFile" ] || fail "run.sh: changed a folder that existed"
: >"$tree/a-file"
# A file is a knowledge base, opened from ~/LORIVEX; as the folder of two
# arguments it is refused.
FAKE_INSTALLED=all run_in_tree repo/scripts/run.sh "$tree/a-file"
[[ $rc -eq 0 && $out == *"started in $tree/home/LORIVEX with [$tree/a-file]"* ]] ||
  fail "run.sh with a knowledge base: exit status $rc: $out"
FAKE_INSTALLED=all run_in_tree repo/scripts/run.sh "$tree/a-file" "$tree/a-file"
[ "$rc" -ne 0 ] || fail "run.sh with a file for a folder: exit status 0"
[[ $out == *"$tree/a-file is not a folder"* && $out != *"started in"* ]] ||
  fail "run.sh with a file for a folder: $out"

# .ci/run: non-zero as soon as any step fails, zero when all pass.
for outcome in "0 0 0 0" "1 0 0 1" "0 1 0 1" "0 0 1 1"; do
  read -r plain asan fuzz expected <<<"$outcome"
  fresh
  printf '#!/bin/bash\nif [ "${1:-}" = --asan ]; then exit %s; fi\nexit %s\n' "$asan" "$plain" \
    >"$tree/repo/scripts/test.sh"
  printf '#!/bin/bash\nexit %s\n' "$fuzz" >"$tree/repo/scripts/fuzz.sh"
  run_in_tree repo/.ci/run
  if [ "$expected" -eq 0 ]; then
    [ "$rc" -eq 0 ] || fail ".ci/run: every step passed, exit status $rc: $out"
  else
    [ "$rc" -ne 0 ] || fail ".ci/run: a step failed ($outcome), exit status 0"
  fi
done

# fuzz.sh: every target runs from its committed seeds and reports its runs;
# one failing target fails the whole, and the others still run.
fresh
cp "$root/scripts/fuzz.sh" "$tree/repo/scripts/"
stub_dir="$tree/repo/build/fuzz/fuzz"
mkdir -p "$stub_dir"
printf 'export LORIVEX_BUILD=%q\n' "$tree/repo/build/fuzz" >"$tree/repo/scripts/setup.sh"
printf '#!/bin/bash\necho "$0 $*" >>"$CALLS"\necho "==1==ERROR: AddressSanitizer" >&2\nexit 1\n' \
  >"$stub_dir/fuzz_criteria"
printf '#!/bin/bash\necho "$0 $*" >>"$CALLS"\necho "Done 9 runs in 1 second(s)" >&2\n' \
  >"$stub_dir/fuzz_cp932"
chmod +x "$stub_dir"/fuzz_*
run_in_tree repo/scripts/fuzz.sh 3
[ "$rc" -ne 0 ] || fail "fuzz.sh: a target failed, exit status 0"
[[ $out == *"fuzz_criteria: FAILED"*"ERROR: AddressSanitizer"* ]] ||
  fail "fuzz.sh: the failing target and its report are not shown: $out"
[[ $out == *"fuzz_cp932: Done 9 runs in 1 second(s)"* ]] || fail "fuzz.sh: no run count: $out"
grep -q "fuzz_cp932 .*-max_total_time=3 .* $tree/repo/fuzz/corpus/cp932\$" "$log" ||
  fail "fuzz.sh: not run for the time given from the seeds: $(calls)"

if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "set-up checks passed"
