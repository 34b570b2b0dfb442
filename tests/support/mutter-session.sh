# Sourced by the scripts that run the program under GNOME's compositor,
# mutter, headless. See desktop-session.sh for begin_desktop_session, fail,
# wait_for and the rest.
#
#   start_mutter WxH       starts a session bus, PipeWire and WirePlumber (for
#                          the screen casts that read the monitor back) and
#                          mutter on them with one virtual monitor of that
#                          size and no X server, and exports WAYLAND_DISPLAY
#                          and QT_QPA_PLATFORM=wayland for clients.
#   mutter_screenshot FILE saves the monitor as a PNG picture
#                          (mutter-screenshot.py).
source "$(dirname "${BASH_SOURCE[0]}")/desktop-session.sh"

start_mutter() {
  local size=$1 tool
  for tool in mutter pipewire wireplumber gst-launch-1.0; do
    command -v "$tool" >/dev/null ||
      fail "no $tool (scripts/install-deps.sh --tests installs mutter, pipewire, wireplumber," \
           "gstreamer1.0-pipewire, gstreamer1.0-tools and gstreamer1.0-plugins-good)"
  done
  start_session_bus || fail "the session bus did not start: $(cat "$work/bus.log")"
  pipewire >"$work/pipewire.log" 2>&1 &
  started $!
  pipewire_ready() { [[ -S "$XDG_RUNTIME_DIR/pipewire-0" ]]; }
  wait_for 30 pipewire_ready || fail "PipeWire did not start: $(tail -n 5 "$work/pipewire.log")"
  wireplumber >"$work/wireplumber.log" 2>&1 &
  started $!
  session_log="$work/mutter.log"
  mutter --wayland --headless --no-x11 --virtual-monitor "$size" \
    --wayland-display corvalen-mutter >"$session_log" 2>&1 &
  MUTTER_PID=$!
  started "$MUTTER_PID"
  mutter_ready() {
    kill -0 "$MUTTER_PID" 2>/dev/null || fail "mutter ended"
    [[ -S "$XDG_RUNTIME_DIR/corvalen-mutter" ]] && bus_name_owned org.gnome.Mutter.ScreenCast
  }
  wait_for 30 mutter_ready || fail "mutter did not offer its socket and screen casts in 30 s"
  export WAYLAND_DISPLAY=corvalen-mutter QT_QPA_PLATFORM=wayland
}

mutter_screenshot() {
  "$system_python" "$support/mutter-screenshot.py" "$1"
}
