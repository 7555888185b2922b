#!/usr/bin/env bash
# Starts the built program in a real X window under Xvfb and the openbox
# window manager, in a fresh program folder, waits for the main window, saves
# a screenshot and checks that the program is still alive. Then runs the
# real-window tests on the same display: the window manager frames, resizes
# and maximizes the windows, and every control must stay in sight. Last,
# every window at each desktop font size and scale factor of the table
# below: no text cut, no controls overlapping, no window off its screen.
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
stop_display() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
  wm_pid=
  xvfb_pid=
}
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work"
start_openbox "$work"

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

if ! (cd "$work" && XDG_STATE_HOME="$work/state" QT_QPA_PLATFORM=xcb "$real_windows" \
  --gtest_filter='RealWindowTest.*') >"$work/real-windows.log" 2>&1; then
  echo "the windows under the window manager:"
  cat "$work/real-windows.log"
  exit 1
fi
echo "controls stay in sight when the window manager frames, resizes and maximizes the windows"
stop_display

# Every window at a desktop font size (points) and a scale factor, on a
# screen of a size (in device pixels). Texts, overlaps and the controls'
# places need no window manager: those cases run offscreen, with the frame
# margins the offscreen platform makes up. Where a window opens and how it
# is framed is the window manager's: those cases run under openbox.
#   screen     scale  points       where
cases=(
  "1280x1024   1      9 10 12 14   offscreen"
  "1920x1200   1.5    9 10 12 14   offscreen"
  "2560x1600   2      9 10 12 14   offscreen"
  "1280x1024   1      9 14         openbox"
  "1024x768    1      9 12 14      openbox"
  "2560x1600   2      9 14         openbox"
)
failed=0
run_case() {
  local screen=$1 scale=$2 points=$3 platform=$4 log
  log="$work/fit-$screen-$scale-$points.log"
  if ! (cd "$work" && XDG_STATE_HOME="$work/state" QT_QPA_PLATFORM=$platform \
    QT_SCALE_FACTOR=$scale LORIVEX_FONT_POINTS=$points "$real_windows" \
    --gtest_filter='WindowFitTest.*') >"$log" 2>&1; then
    echo "every window at $points pt, scale $scale, on a $screen screen ($platform):"
    cat "$log"
    failed=1
  fi
}
for row in "${cases[@]}"; do
  read -r screen scale rest <<<"$row"
  read -ra points <<<"${rest% *}"
  where=${rest##* }
  if [ "$where" = offscreen ]; then
    config="$work/screen-$screen.json"
    printf '{"windowFrameMargins": true, "screens": [{"name": "screen", "x": 0, "y": 0, "width": %s, "height": %s, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}\n' \
      "${screen%x*}" "${screen#*x}" >"$config"
    for p in "${points[@]}"; do run_case "$screen" "$scale" "$p" "offscreen:configfile=$config"; done
  else
    start_xvfb "$work" "$screen"
    start_openbox "$work"
    for p in "${points[@]}"; do run_case "$screen" "$scale" "$p" xcb; done
    stop_display
  fi
done
[ "$failed" = 0 ] || exit 1
echo "every window keeps its texts whole, its controls apart and itself on the screen at every font size and scale"
