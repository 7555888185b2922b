#!/usr/bin/env bash
# Starts the built program in a real X window under Xvfb, in a fresh program
# folder, waits for the main window, saves a screenshot and checks that the
# program is still alive.
#   scripts/window-check.sh <lorivex binary> <folder for the screenshot>
set -euo pipefail
bin=$1
out=$2
work=$(mktemp -d)
mkdir -p "$work/RefFile" "$out"
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3<> "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  display=$(head -n1 "$work/displayfd" 2>/dev/null || true)
  [ -n "$display" ] && break
  sleep 0.1
done
[ -n "$display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$display"

(cd "$work" && XDG_STATE_HOME="$work/state" QT_QPA_PLATFORM=xcb exec "$bin") >"$work/app.log" 2>&1 &
app_pid=$!

found=
for _ in $(seq 300); do
  if xdotool search --onlyvisible --name 'LORIVEX メイン画面' >/dev/null 2>&1; then
    found=1
    break
  fi
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.2
done
if [ -z "$found" ]; then
  echo "the main window did not appear"
  cat "$work/app.log"
  exit 1
fi
sleep 0.5
import -display "$DISPLAY" -window root "$out/main-window.png"
if ! kill -0 "$app_pid" 2>/dev/null; then
  echo "the program ended by itself"
  cat "$work/app.log"
  exit 1
fi
kill "$app_pid"
app_pid=
echo "main window shown; screenshot $out/main-window.png"
