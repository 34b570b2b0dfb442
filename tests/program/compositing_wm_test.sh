#!/usr/bin/env bash
# The X11 modes under the compositing window managers people run, each on an
# Xvfb of its own: GNOME's mutter, KDE's kwin_x11 (OpenGL on llvmpipe), xfwm4
# with its compositor, and openbox with picom. What the screen shows is read
# from the root window, which is what the compositor draws.
#
# - The window: a clear night's sky shows exactly corvalen-frame's picture,
#   and rain moves.
# - Full screen: the screen is exactly corvalen-frame's picture.
# - The wallpaper: under a window started before it, the screen beside that
#   window is exactly corvalen-frame's picture; the window stays above it,
#   also after a click on the wallpaper, and the pointer there is over no
#   window of the wallpaper's (clicks go through to the desktop).
#   tests/program/compositing_wm_test.sh PROGRAM CORVALEN-FRAME
set -euo pipefail
source "$(dirname "$0")/../support/wait-for.sh"
program=${1:?usage: compositing_wm_test.sh PROGRAM CORVALEN-FRAME}
frame=${2:?usage: compositing_wm_test.sh PROGRAM CORVALEN-FRAME}
find_picture="$(cd "$(dirname "$0")/../support" && pwd)/find-picture.py"
work=$(mktemp -d)
XVFB_PID=""
session=()  # the window manager's processes, and the programs', ended with the display
what=""
running() { [[ -e /proc/$1 && "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]]; }
end_display() {
  local p _
  [[ -n "$XVFB_PID" ]] && { kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; }
  # With the display gone the window managers and programs end, and
  # dbus-run-session, once its child has, takes its session bus down (killed
  # itself, it would leave the bus running).
  for p in "${session[@]}"; do
    for _ in $(seq 100); do running "$p" || break; sleep 0.1; done
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  session=()
  XVFB_PID=""
}
trap 'end_display; rm -rf "$work"' EXIT
trap 'exit 143' TERM
fail() {
  echo "compositing window managers test: $what: FAILED: $*" >&2
  [[ -s "$work/wm.log" ]] && { echo "--- the window manager's log (last lines):" >&2; tail -n 15 "$work/wm.log" >&2; }
  exit 1
}

readonly screen_w=1024 screen_h=768
start_display() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -noreset -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp \
    3>"$work/display" 2>/dev/null &
  XVFB_PID=$!
  wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
  # Each desktop writes its settings into a home of its own.
  export HOME="$work/home-$1" XDG_CONFIG_HOME="$work/home-$1/config"
  export XDG_CACHE_HOME="$work/home-$1/cache" XDG_RUNTIME_DIR="$work/home-$1/runtime"
  mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER XDG_CURRENT_DESKTOP
  # GTK's accessibility bridge would start an accessibility bus that
  # outlives the session.
  export NO_AT_BRIDGE=1 GTK_A11Y=none
}

# The window that owns the screen's compositing selection (0: none).
compositor_window() {
  /usr/bin/python3 - <<'EOF'
import ctypes
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
display = x.XOpenDisplay(None)
print(x.XGetSelectionOwner(display, x.XInternAtom(display, b"_NET_WM_CM_S0", 0)) if display else 0)
EOF
}
# The windows a click at the pointer goes through, from the root down to the
# one that takes it (an input shape lets clicks through where it is empty).
windows_under_pointer() {
  /usr/bin/python3 - <<'EOF'
import ctypes
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
ulong, integer, uint = ctypes.c_ulong, ctypes.c_int, ctypes.c_uint
x.XQueryPointer.argtypes = [ctypes.c_void_p, ulong] + [ctypes.POINTER(ulong)] * 2 + \
    [ctypes.POINTER(integer)] * 4 + [ctypes.POINTER(uint)]
display = x.XOpenDisplay(None)
window = x.XDefaultRootWindow(display)
while window:
    print(window)
    root, child = ulong(), ulong()
    rx, ry, wx, wy, mask = integer(), integer(), integer(), integer(), uint()
    x.XQueryPointer(display, window, root, child, rx, ry, wx, wy, mask)
    window = child.value
EOF
}
desktop_ready() {
  [[ "$(compositor_window)" != 0 ]] &&
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# The desktops, each started on the display made for it.
start_mutter() {
  dbus-run-session -- mutter --x11 --replace >"$work/wm.log" 2>&1 &
  session+=($!)
}
start_kwin() {
  # Debian's kwin_x11 may carry a file capability that a machine refusing
  # to raise capabilities will not execute; a copy runs without it.
  cp "$(command -v kwin_x11)" "$work/kwin_x11"
  dbus-run-session -- "$work/kwin_x11" --replace >"$work/wm.log" 2>&1 &
  session+=($!)
}
start_xfwm4() {
  dbus-run-session -- xfwm4 --compositor=on --replace >"$work/wm.log" 2>&1 &
  session+=($!)
}
start_openbox_picom() {
  openbox --sm-disable >"$work/wm.log" 2>&1 &
  session+=($!)
  picom --backend xrender >>"$work/wm.log" 2>&1 &
  session+=($!)
}

start_program() {
  "$program" "$@" 2>>"$work/errors" &
  program_pid=$!
  session+=("$program_pid")
}
end_program() {
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
}

shot() { import -window root -depth 8 "$work/$1.ppm" 2>/dev/null; }
expected() {  # WEATHER TIME WxH -> a PPM of corvalen-frame's picture
  local file="$work/expected-$1-$2-$3.ppm"
  [[ -f "$file" ]] || { "$frame" --weather "$1" --time "$2" --size "$3" --png "$work/expected.png" &&
                        convert "$work/expected.png" -depth 8 "$file"; }
  echo "$file"
}
# Whether the screen shows PICTURE, pixel for pixel, somewhere.
screen_shows() { shot screen && /usr/bin/python3 "$find_picture" "$work/screen.ppm" "$1" >/dev/null; }
# Whether the screen is PICTURE: sizes first (compare finds a smaller one
# inside a larger), then every pixel.
screen_is() {
  shot screen || return 1
  [[ "$(identify -format %wx%h "$work/screen.ppm")" == "$(identify -format %wx%h "$1")" ]] &&
    [[ "$(compare -metric AE "$work/screen.ppm" "$1" null: 2>&1)" == 0 ]]
}
# Whether the area W x H at X,Y of the screen equals the same area of PICTURE.
area_is() {
  local picture=$1 geometry=$2
  shot screen || return 1
  convert "$work/screen.ppm" -crop "$geometry" +repage "$work/area-shown.ppm" &&
    convert "$picture" -crop "$geometry" +repage "$work/area-expected.ppm" &&
    [[ "$(compare -metric AE "$work/area-shown.ppm" "$work/area-expected.ppm" null: 2>&1)" == 0 ]]
}
# Whether the sky's area of the window (the bottom 209 x 200 of its client
# area) changes between two looks.
sky_moves() {
  local x y w h
  read -r x y w h <<<"$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF}
    /Absolute upper-left Y/ {y=$NF} /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}')"
  local sky="${w}x200+${x}+$(( y + h - 200 ))"
  shot first && sleep 0.2 && shot second || return 1
  convert "$work/first.ppm" -crop "$sky" +repage "$work/sky1.ppm"
  convert "$work/second.ppm" -crop "$sky" +repage "$work/sky2.ppm"
  [[ "$(compare -metric AE "$work/sky1.ppm" "$work/sky2.ppm" null: 2>&1)" != 0 ]]
}
window_titled() {
  window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
  [[ -n "$window" ]]
}
expect_running() {
  kill -0 "$program_pid" 2>/dev/null || fail "$1: the program ended: $(cat "$work/errors")"
}

check_desktop() {
  what=$1
  local start=$2 tool
  shift 2
  for tool in "$@"; do
    command -v "$tool" >/dev/null ||
      fail "no $tool (scripts/install-deps.sh --tests installs mutter, kwin-x11, xfwm4, openbox, picom)"
  done
  : >"$work/errors"
  start_display "$start"
  "$start"
  wait_for 60 desktop_ready || fail "no compositing window manager took the screen in 60 s"

  # The window: a still sky exactly, and rain that moves.
  start_program --weather clear --time night
  wait_for 30 window_titled '^Corvalen$' || fail "no window titled Corvalen: $(cat "$work/errors")"
  wait_for 30 screen_shows "$(expected clear night 209x200)" ||
    fail "the window's clear night is not corvalen-frame's picture on the screen"
  expect_running "the window"
  end_program
  start_program --weather rain --time day
  wait_for 30 window_titled '^Corvalen$' || fail "no rain window: $(cat "$work/errors")"
  wait_for 30 sky_moves || fail "the rain in the window does not move on the screen"
  expect_running "the rain window"
  end_program

  # Full screen covers the screen.
  start_program --fullscreen --weather clear --time night
  wait_for 30 screen_is "$(expected clear night "${screen_w}x${screen_h}")" ||
    fail "full screen is not corvalen-frame's picture: $(compare -metric AE "$work/screen.ppm" \
         "$(expected clear night "${screen_w}x${screen_h}")" null: 2>&1)"
  expect_running "full screen"
  end_program

  # The wallpaper goes under a window started before it.
  start_program --weather clear --time night
  local above=$program_pid
  wait_for 30 screen_shows "$(expected clear night 209x200)" || fail "no window to lie under"
  start_program --wallpaper --weather clear --time day
  local wallpaper_picture
  wallpaper_picture=$(expected clear day "${screen_w}x${screen_h}")
  # Beside the window (placed near the middle or the top left): the right
  # part of the screen, with the sun.
  local beside="300x${screen_h}+$(( screen_w - 300 ))+0"
  below() { screen_shows "$(expected clear night 209x200)" && area_is "$wallpaper_picture" "$beside"; }
  wait_for 30 below || fail "the wallpaper does not show beside the window, under it"
  local wallpapers pointed w
  wallpapers=$(xdotool search --name '^Corvalen wallpaper$' 2>/dev/null || true)
  [[ -n "$wallpapers" ]] || fail "no window titled 'Corvalen wallpaper'"
  xdotool mousemove $(( screen_w - 100 )) $(( screen_h - 100 ))
  pointed=$(windows_under_pointer)
  for w in $wallpapers; do
    ! grep -qx "$w" <<<"$pointed" || fail "a click on the wallpaper would reach its window"
  done
  xdotool click 1
  xdotool click 1
  wait_for 10 below || fail "after a click on the wallpaper it rose over the window"
  local active
  active=$(xdotool getactivewindow 2>/dev/null || true)
  [[ -z "$active" ]] || ! grep -qx "$active" <<<"$wallpapers" || fail "the wallpaper took the focus"
  expect_running "the wallpaper"
  kill -0 "$above" 2>/dev/null || fail "the window over the wallpaper ended: $(cat "$work/errors")"
  kill "$program_pid"
  local status=0
  wait "$program_pid" || status=$?
  [[ $status -eq 0 ]] || fail "the wallpaper ended with status $status on SIGTERM"
  [[ ! -s "$work/errors" ]] || fail "the program wrote errors: $(cat "$work/errors")"
  end_display
  echo "$what: window, full screen and wallpaper as corvalen-frame draws them"
}

# What, how it is started, and the programs it needs.
check_desktop "GNOME's mutter" start_mutter mutter dbus-run-session
check_desktop "KDE's kwin_x11" start_kwin kwin_x11 dbus-run-session
check_desktop "xfwm4 with its compositor" start_xfwm4 xfwm4 dbus-run-session
check_desktop "openbox with picom" start_openbox_picom openbox picom
echo "compositing window managers test: mutter, kwin_x11, xfwm4 and picom"
