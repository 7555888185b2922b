#!/usr/bin/env bash
# Starts the built program in a real X window under Xvfb and the openbox
# window manager, in a fresh program folder, waits for the main window, saves
# a screenshot and checks that the program is still alive. Then runs the
# real-window tests on the same display: the window manager frames, resizes
# and maximizes the windows, and every control must stay in sight.
#   scripts/window-check.sh <lorivex binary> <folder for the screenshot> <test_real_windows binary>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xwindow.sh"
bin=$1
out=$2
real_windows=$3
command -v openbox >/dev/null ||
  { echo "openbox is not installed (bash scripts/setup.sh test installs it)"; exit 1; }
work=$(mktemp -d)
mkdir -p "$work/RefFile" "$out"
xvfb_pid=
wm_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work"

# The window manager keeps its settings and caches in the scratch folder.
XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
# It is ready once it names itself on the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "openbox did not start"
  cat "$work/openbox.log"
  exit 1
fi

(cd "$work" && XDG_STATE_HOME="$work/state" QT_QPA_PLATFORM=xcb exec "$bin") >"$work/app.log" 2>&1 &
app_pid=$!

if ! wait_for_main_window "$app_pid"; then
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

if ! (cd "$work" && XDG_STATE_HOME="$work/state" QT_QPA_PLATFORM=xcb "$real_windows") \
  >"$work/real-windows.log" 2>&1; then
  echo "the windows under the window manager:"
  cat "$work/real-windows.log"
  exit 1
fi
echo "controls stay in sight when the window manager frames, resizes and maximizes the windows"
