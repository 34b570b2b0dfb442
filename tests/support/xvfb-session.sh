# Sourced by the scripts that run the program on a private X server.
#
#   begin_session NAME   makes $work (a temporary folder) and, on exit, ends
#                        the program in $pid and the X server and removes $work;
#                        fail MESSAGE then reports "NAME: FAILED: MESSAGE".
#   start_xvfb [WxH]     starts Xvfb on a display it picks itself, sets
#                        XVFB_PID, and exports what programs on it need.
begin_session() {
  session_name=$1
  work=$(mktemp -d)
  XVFB_PID=""
  pid=""
  trap end_session EXIT
}

end_session() {
  # Under errexit a failed kill (the process already gone) would end the
  # handler before the server is stopped.
  [[ -n "$pid" ]] && { kill "$pid" 2>/dev/null || true; }
  [[ -n "$XVFB_PID" ]] && { kill "$XVFB_PID" 2>/dev/null || true; }
  rm -rf "$work"
}

fail() {
  echo "$session_name: FAILED: $*" >&2
  exit 1
}

start_xvfb() {
  local screen=${1:-1920x1080}
  Xvfb -displayfd 3 -noreset -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
  XVFB_PID=$!
  local _
  for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  [[ -s "$work/display" ]] || return 1
  export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"
  unset WAYLAND_DISPLAY
}
