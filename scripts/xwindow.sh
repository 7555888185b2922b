# Sourced by the checks that start the program in a real X window.

# start_xvfb <scratch folder> [WIDTHxHEIGHT]: starts Xvfb on a free display
# with a screen of that size (1280x1024 unless given), exports DISPLAY and
# sets xvfb_pid (the caller's clean-up ends it); exits when the server does
# not come up.
start_xvfb() {
  local scratch=$1 size=${2:-1280x1024} display=
  rm -f "$scratch/displayfd"
  exec 3<>"$scratch/displayfd"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    display=$(head -n1 "$scratch/displayfd" 2>/dev/null || true)
    [ -n "$display" ] && break
    sleep 0.1
  done
  [ -n "$display" ] || { echo "Xvfb did not start"; cat "$scratch/xvfb.log"; exit 1; }
  export DISPLAY=":$display"
}

# wait_for_main_window <pid>: succeeds once that process shows the main
# window; fails when it ends first or after a minute.
wait_for_main_window() {
  local pid=$1
  for _ in $(seq 600); do
    xdotool search --all --onlyvisible --pid "$pid" --name 'LORIVEX メイン画面' >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# start_openbox <scratch folder>: starts the openbox window manager on
# DISPLAY, its settings and caches in the scratch folder, and sets wm_pid;
# returns once it names itself on the root window, exits when it does not.
start_openbox() {
  local scratch=$1
  XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" openbox >"$scratch/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "openbox did not start"
  cat "$scratch/openbox.log"
  exit 1
}
