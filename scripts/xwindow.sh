# Sourced by the checks that start the program in a real X window.

# start_xvfb <scratch folder>: starts Xvfb on a free display, exports
# DISPLAY and sets xvfb_pid (the caller's clean-up ends it); exits when the
# server does not come up.
start_xvfb() {
  local scratch=$1 display=
  exec 3<>"$scratch/displayfd"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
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
