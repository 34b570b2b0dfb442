#!/usr/bin/env bash
# The program under KDE's compositor: a private kwin_wayland on its virtual
# backend with one 1280x800 output, read back through KWin's screenshot
# interface on the test's own session bus.
#   window      the window is mapped and active, and below its menu bar shows
#               exactly corvalen-frame's 209x200 picture; nothing on stderr;
#   fullscreen  --fullscreen covers the output with exactly corvalen-frame's
#               1280x800 picture;
#   wallpaper   --wallpaper covers the output with that picture, takes no
#               focus, lies under a window started after it, and ends with
#               status 0 on SIGTERM (through the layer-shell protocol, which
#               KWin offers).
#   tests/program/kwin_wayland_test.sh PROGRAM CORVALEN-FRAME [ROW...]
# runs the rows named (all three by default) in one KWin.
set -euo pipefail
source "$(dirname "$0")/../support/kwin-session.sh"
program=${1:?usage: kwin_wayland_test.sh PROGRAM CORVALEN-FRAME [window|fullscreen|wallpaper...]}
frame=${2:?usage: kwin_wayland_test.sh PROGRAM CORVALEN-FRAME [window|fullscreen|wallpaper...]}
shift 2
rows=("$@")
[[ ${#rows[@]} -gt 0 ]] || rows=(window fullscreen wallpaper)
begin_desktop_session "kwin_wayland test"
screen=1280x800
start_kwin "$screen"
"$frame" --weather clear --time night --size "$screen" --png "$work/expected-screen.png"
"$frame" --weather clear --time night --size 209x200 --png "$work/expected-sky.png"

# The output shows exactly corvalen-frame's picture at its size.
screen_shows_sky() {
  kwin_screenshot workspace "$work/screen.ppm" 2>"$work/shot.errors" &&
    [[ "$(differing_pixels "$work/screen.ppm" "$work/expected-screen.png")" == "0" ]]
}
screen_difference() {
  if [[ -s "$work/shot.errors" ]]; then cat "$work/shot.errors"
  else pixels_differing "$work/screen.ppm" "$work/expected-screen.png"; fi
}

# The active window is 209 pixels wide and its lowest 209x200 pixels, below
# the menu bar, are exactly corvalen-frame's picture.
active_window_shows_sky() {
  kwin_screenshot active-window "$work/window.ppm" 2>"$work/shot.errors" || return 1
  convert "$work/window.ppm" -gravity south -crop 209x200+0+0 +repage "$work/window-sky.png" &&
    [[ "$(identify -format %w "$work/window.ppm")" == 209 ]] &&
    [[ "$(differing_pixels "$work/window-sky.png" "$work/expected-sky.png")" == "0" ]]
}
window_difference() {
  if [[ -s "$work/shot.errors" ]]; then cat "$work/shot.errors"
  else echo "the active window is $(identify -format %wx%h "$work/window.ppm"); in its sky" \
            "$(pixels_differing "$work/window-sky.png" "$work/expected-sky.png")"; fi
}

window_row() {
  start_program window --weather clear --time night
  wait_for 30 active_window_shows_sky ||
    fail "window: no active window with corvalen-frame's sky in 30 s ($(window_difference));" \
         "errors: $(cat "$work/window.errors")"
  expect_running window "window"
  end_program
  echo "window: active, 209 wide, corvalen-frame's sky below its menu bar"
}

fullscreen_row() {
  start_program fullscreen --fullscreen --weather clear --time night
  wait_for 30 screen_shows_sky ||
    fail "full screen: the output is not corvalen-frame's $screen picture in 30 s" \
         "($(screen_difference)); errors: $(cat "$work/fullscreen.errors")"
  expect_running fullscreen "full screen"
  end_program
  echo "full screen: the output shows corvalen-frame's $screen picture"
}

wallpaper_row() {
  start_program wallpaper --wallpaper --weather clear --time night
  wallpaper_shows() {
    kill -0 "$pid" 2>/dev/null || fail "wallpaper: the program ended: $(cat "$work/wallpaper.errors")"
    screen_shows_sky
  }
  wait_for 30 wallpaper_shows ||
    fail "wallpaper: the output is not corvalen-frame's $screen picture in 30 s" \
         "($(screen_difference)); errors: $(cat "$work/wallpaper.errors")"
  # A background takes no focus: KWin has no active window to show.
  ! kwin_screenshot active-window "$work/window.ppm" 2>/dev/null ||
    fail "wallpaper: it is the active window ($(identify -format %wx%h "$work/window.ppm"))"
  expect_running wallpaper "wallpaper"

  # A window started after it lies over it, active, with its own sky.
  pid2=$pid
  start_program window-over-wallpaper --weather clear --time night
  wait_for 30 active_window_shows_sky ||
    fail "wallpaper: no active window over it in 30 s ($(window_difference))"
  kwin_screenshot workspace "$work/screen.ppm" || fail "wallpaper: no screenshot of the workspace"
  [[ "$(differing_pixels "$work/screen.ppm" "$work/expected-screen.png")" != "0" ]] ||
    fail "wallpaper: the window started after it does not show over it"
  expect_running window-over-wallpaper "a window over the wallpaper"
  end_program

  pid=$pid2 pid2=""
  expect_running wallpaper "wallpaper"
  end_program
  [[ "$status" == 0 ]] || fail "wallpaper: ended with status $status on SIGTERM, not 0"
  [[ ! -s "$work/wallpaper.errors" ]] || fail "wallpaper: the program wrote errors: $(cat "$work/wallpaper.errors")"
  echo "wallpaper: covers the output with corvalen-frame's picture, takes no focus," \
       "lies under a window, ends with status 0 on SIGTERM"
}

for row in "${rows[@]}"; do
  case $row in
    window | fullscreen | wallpaper) "${row}_row" ;;
    *) fail "no row $row (window, fullscreen, wallpaper)" ;;
  esac
done
echo "kwin_wayland test: ${rows[*]} as expected"
