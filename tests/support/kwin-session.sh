# Sourced by the scripts that run the program under KDE's compositor,
# kwin_wayland, on its virtual (headless) backend. See desktop-session.sh for
# begin_desktop_session, fail, wait_for and the rest.
#
#   start_kwin WxH         starts a session bus and kwin_wayland on it with
#                          one virtual output of that size, and exports
#                          WAYLAND_DISPLAY and QT_QPA_PLATFORM=wayland for
#                          clients.
#   kwin_screenshot WHAT FILE
#                          saves the workspace or the active window
#                          (kwin-screenshot.py) as a PPM picture.
source "$(dirname "${BASH_SOURCE[0]}")/desktop-session.sh"

start_kwin() {
  local size=$1 binary
  binary=$(command -v kwin_wayland) || fail "no kwin_wayland (scripts/install-deps.sh --tests installs kwin-wayland)"
  start_session_bus || fail "the session bus did not start: $(cat "$work/bus.log")"
  # Debian's kwin_wayland carries the file capability cap_sys_resource, which
  # a machine that refuses to raise capabilities will not execute at all; a
  # copy (cp keeps no capability) runs the same program without it.
  cp "$binary" "$work/kwin_wayland"
  session_log="$work/kwin.log"
  KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 "$work/kwin_wayland" --virtual \
    --width "${size%x*}" --height "${size#*x}" --socket corvalen-kwin >"$session_log" 2>&1 &
  KWIN_PID=$!
  started "$KWIN_PID"
  kwin_ready() {
    kill -0 "$KWIN_PID" 2>/dev/null || fail "kwin_wayland ended"
    [[ -S "$XDG_RUNTIME_DIR/corvalen-kwin" ]] && bus_name_owned org.kde.KWin.ScreenShot2
  }
  wait_for 30 kwin_ready || fail "kwin_wayland did not offer its socket and screenshots in 30 s"
  export WAYLAND_DISPLAY=corvalen-kwin QT_QPA_PLATFORM=wayland
}

kwin_screenshot() {
  "$system_python" "$support/kwin-screenshot.py" "$1" "$2"
}
