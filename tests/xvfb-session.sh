# Sourced by the scripts that run the program on a private X server.
#   start_xvfb WORK-DIR [WIDTHxHEIGHT]
# starts Xvfb on a display it picks itself (its number lands in
# WORK-DIR/display), sets XVFB_PID, and exports what programs on it need.
start_xvfb() {
  local work=$1 screen=${2:-1920x1080}
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
  XVFB_PID=$!
  local _
  for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  [[ -s "$work/display" ]] || return 1
  export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"
  unset WAYLAND_DISPLAY
}
