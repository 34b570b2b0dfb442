# Sourced by the scripts that run the program under a private sway.
#
#   begin_sway_session NAME  makes $work (a temporary folder) and, on exit,
#                            ends the program in $pid and sway and removes
#                            $work; fail MESSAGE then reports
#                            "NAME: FAILED: MESSAGE".
#   start_sway WxH [WxH...]  starts sway's headless backend with one output
#                            per size (HEADLESS-1, HEADLESS-2, ... left to
#                            right, a magenta background, no bar), sets
#                            SWAY_PID and exports WAYLAND_DISPLAY (an absolute
#                            path) and QT_QPA_PLATFORM=wayland for clients;
#                            SWAY_OUTPUT_SCALE (a whole number) scales them;
#                            SWAY_BACKGROUND="" starts no swaybg (whose own
#                            background surface would cover a wallpaper's).
#   sway_msg ARGS...         swaymsg against that sway.
#   wait_for TIMEOUT CMD...  runs CMD until it succeeds or TIMEOUT seconds pass.
#
# sway refuses to run as root, so it runs as nobody, in a runtime folder of
# nobody's own; the clients (as root) reach its socket by its absolute path.
begin_sway_session() {
  session_name=$1
  work=$(mktemp -d)
  chmod 711 "$work"  # nobody passes through to its runtime folder
  SWAY_PID=""
  pid=""
  trap end_sway_session EXIT
}

end_sway_session() {
  # Under errexit a failed kill (the process already gone) would end the
  # handler before sway is stopped.
  [[ -n "$pid" ]] && { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  if [[ -n "$SWAY_PID" ]]; then
    kill "$SWAY_PID" 2>/dev/null || true
    wait "$SWAY_PID" 2>/dev/null || true
  fi
  rm -rf "$work"
}

fail() {
  echo "$session_name: FAILED: $*" >&2
  [[ -s "$work/sway.log" ]] && { echo "--- sway's log (last lines):" >&2; tail -n 20 "$work/sway.log" >&2; }
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/wait-for.sh"

sway_msg() {
  runuser -u nobody -- env SWAYSOCK="$SWAYSOCK" swaymsg "$@"
}

start_sway() {
  local runtime="$work/runtime" config="$work/sway.config" i=1 x=0 size
  mkdir -m 700 "$runtime"
  chown nobody:nogroup "$runtime"
  {
    for size in "$@"; do
      echo "output HEADLESS-$i mode $size position $x 0 scale ${SWAY_OUTPUT_SCALE:-1}" \
           "${SWAY_BACKGROUND-bg #ff00ff solid_color}"
      x=$(( x + ${size%x*} / ${SWAY_OUTPUT_SCALE:-1} ))
      i=$(( i + 1 ))
    done
    echo "xwayland disable"
    echo "default_border none"
    echo "focus_follows_mouse no"
  } >"$config"
  chmod 644 "$config"
  runuser -u nobody -- env -i PATH="$PATH" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
    WLR_HEADLESS_OUTPUTS=$# WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$config" >"$work/sway.log" 2>&1 &
  SWAY_PID=$!
  # runuser's child is sway; both end together.
  socket_ready() {
    local s
    s=$(find "$runtime" -maxdepth 1 -name 'wayland-*' -type s 2>/dev/null | head -n 1)
    SWAYSOCK=$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*.sock' -type s 2>/dev/null | head -n 1)
    [[ -n "$s" && -n "$SWAYSOCK" ]] && WAYLAND_DISPLAY=$s
  }
  wait_for 30 socket_ready || return 1
  outputs_ready() {
    [[ $(sway_msg -t get_outputs -r 2>/dev/null | grep -c '"name": "HEADLESS-') -eq $1 ]]
  }
  wait_for 30 outputs_ready $# || return 1
  mkdir -m 700 "$work/client"
  export WAYLAND_DISPLAY SWAYSOCK QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$work/client"
  unset DISPLAY
}
