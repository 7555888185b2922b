#!/usr/bin/env bash
# Started outside a graphical session, the program and its launcher say so
# in one line on stderr (after the same in Japanese for a user whose language
# is Japanese) and end with status 1, instead of Qt's abort.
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
# For a user whose language is Japanese the same comes first in Japanese.
advice_ja='デスクトップから起動してください。QT_QPA_PLATFORM=offscreen は何も表示しない、テスト用の設定です。'
line_ja() { echo "LORIVEX の実行にはグラフィカルセッション（X11 または Wayland のデスクトップ）が必要です：$1。$advice_ja"; }
# What is said: the English line, after the Japanese one when that is given.
said() {
  [ -n "$2" ] && line_ja "$2"
  line "$1"
}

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

# name | environment | why, in English | in Japanese, for a Japanese user | all of
# stderr ("whole") or its last lines ("last", after Qt's own warnings)
while IFS='|' read -r name environment why why_ja extent; do
  # shellcheck disable=SC2086  # the environment is words of VAR=value
  run $environment "$bin"
  [ "$rc" -eq 1 ] || fail "$name: exit status $rc, not 1: $err"
  [ -s "$work/out" ] && fail "$name: wrote to stdout: $(cat "$work/out")"
  want=$(said "$why" "$why_ja")
  if [ "$extent" = whole ]; then
    [ "$err" = "$want" ] || fail "$name: stderr is not $(wc -l <<<"$want") line(s) of advice: $err"
  else
    [ "$(tail -n "$(wc -l <<<"$want")" <<<"$err")" = "$want" ] || fail "$name: the last lines are not the advice: $err"
  fi
done <<EOF_CASES
no display variables||DISPLAY and WAYLAND_DISPLAY are not set||whole
empty display variables|DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM=|DISPLAY and WAYLAND_DISPLAY are not set||whole
a display that does not answer|DISPLAY=$free_display|the display $free_display does not answer||last
Japanese|LANG=ja_JP.UTF-8|DISPLAY and WAYLAND_DISPLAY are not set|DISPLAY と WAYLAND_DISPLAY が設定されていません|whole
Japanese by LC_ALL|LC_ALL=ja_JP.UTF-8 LANG=en_US.UTF-8|DISPLAY and WAYLAND_DISPLAY are not set|DISPLAY と WAYLAND_DISPLAY が設定されていません|whole
Japanese first in LANGUAGE|LANGUAGE=ja:en LANG=en_GB.UTF-8|DISPLAY and WAYLAND_DISPLAY are not set|DISPLAY と WAYLAND_DISPLAY が設定されていません|whole
Japanese, a display that does not answer|DISPLAY=$free_display LANG=ja_JP.UTF-8|the display $free_display does not answer|ディスプレイ $free_display が応答しません|last
another language|LANG=de_DE.UTF-8|DISPLAY and WAYLAND_DISPLAY are not set||whole
Japanese after another in LANGUAGE|LANGUAGE=en:ja LANG=ja_JP.UTF-8|DISPLAY and WAYLAND_DISPLAY are not set||whole
EOF_CASES

# The launcher makes the program folder and passes the program's status on.
run LORIVEX_PROGRAM="$bin" LANG=ja_JP.UTF-8 "$launcher"
[ "$rc" -eq 1 ] || fail "launcher: exit status $rc, not 1: $err"
[ "$err" = "$(said 'DISPLAY and WAYLAND_DISPLAY are not set' 'DISPLAY と WAYLAND_DISPLAY が設定されていません')" ] ||
  fail "launcher: stderr: $err"
[ -d "$work/home/LORIVEX/RefFile" ] || fail "launcher: ~/LORIVEX/RefFile not made"

if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "without a graphical session: one line (in Japanese first for a Japanese user) and status 1"
