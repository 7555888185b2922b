#!/usr/bin/env bash
# Started outside a graphical session, the program and its launcher say so
# in one line on stderr and end with status 1, instead of Qt's abort.
#   scripts/no-display-check.sh <lorivex binary> <launcher>
set -uo pipefail
bin=$(readlink -f "$1")
launcher=$(readlink -f "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

advice='Start it from the desktop; QT_QPA_PLATFORM=offscreen shows nothing and is for tests, not for use.'
line() { echo "LORIVEX needs a graphical session (an X11 or Wayland desktop): $1. $advice"; }

# A display number that no X server holds here.
free_display=
for n in $(seq 700 799); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    free_display=":$n"
    break
  fi
done

# Runs the command with only the environment given; its stderr in $err.
run() {
  (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work/home" "$@" >"$work/out" 2>"$work/err")
  rc=$?
  err=$(cat "$work/err")
}

# name | environment | what stderr must be (all of it, or its last line)
while IFS='|' read -r name environment whole last; do
  # shellcheck disable=SC2086  # the environment is words of VAR=value
  run $environment "$bin"
  [ "$rc" -eq 1 ] || fail "$name: exit status $rc, not 1: $err"
  [ -s "$work/out" ] && fail "$name: wrote to stdout: $(cat "$work/out")"
  if [ -n "$whole" ]; then
    [ "$err" = "$(line "$whole")" ] || fail "$name: stderr is not the one line: $err"
  else
    [ "$(tail -n1 <<<"$err")" = "$(line "$last")" ] || fail "$name: the last line is not the advice: $err"
  fi
done <<EOF_CASES
no display variables||DISPLAY and WAYLAND_DISPLAY are not set|
empty display variables|DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM=|DISPLAY and WAYLAND_DISPLAY are not set|
a display that does not answer|DISPLAY=$free_display||the display $free_display does not answer
EOF_CASES

# The launcher makes the program folder and passes the program's status on.
run LORIVEX_PROGRAM="$bin" "$launcher"
[ "$rc" -eq 1 ] || fail "launcher: exit status $rc, not 1: $err"
[ "$err" = "$(line 'DISPLAY and WAYLAND_DISPLAY are not set')" ] || fail "launcher: stderr: $err"
[ -d "$work/home/LORIVEX/RefFile" ] || fail "launcher: ~/LORIVEX/RefFile not made"

if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "without a graphical session: one line and status 1"
