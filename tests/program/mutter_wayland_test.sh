#!/usr/bin/env bash
# The program under GNOME's compositor: a private mutter, headless, with one
# 1280x800 virtual monitor and no X server, its monitor read back through
# mutter's screen cast (PipeWire) on the test's own session bus.
#   window      the window is mapped: corvalen-frame's 209x200 picture shows
#               on the monitor, pixel for pixel, over mutter's background;
#               nothing on stderr, and the program stays up;
#   fullscreen  --fullscreen covers the monitor with exactly corvalen-frame's
#               1280x800 picture;
#   wallpaper   mutter offers no layer-shell and there is no X server, so
#               --wallpaper says so in one line and ends with status 1.
#   tests/program/mutter_wayland_test.sh PROGRAM CORVALEN-FRAME [ROW...]
# runs the rows named (all three by default) in one mutter.
set -euo pipefail
source "$(dirname "$0")/../support/mutter-session.sh"
program=${1:?usage: mutter_wayland_test.sh PROGRAM CORVALEN-FRAME [window|fullscreen|wallpaper...]}
frame=${2:?usage: mutter_wayland_test.sh PROGRAM CORVALEN-FRAME [window|fullscreen|wallpaper...]}
shift 2
rows=("$@")
[[ ${#rows[@]} -gt 0 ]] || rows=(window fullscreen wallpaper)
begin_desktop_session "mutter_wayland test"
screen=1280x800
start_mutter "$screen"
"$frame" --weather clear --time night --size "$screen" --png "$work/expected-screen.png"
"$frame" --weather clear --time night --size 209x200 --png "$work/expected-sky.png"
convert "$work/expected-sky.png" -depth 8 ppm:"$work/expected-sky.ppm"

# Takes the monitor's picture; when the program has ended, fails at once.
take_screenshot() {
  kill -0 "$pid" 2>/dev/null || fail "$1: the program ended: $(cat "$work/$2.errors")"
  mutter_screenshot "$work/screen.png" 2>"$work/shot.errors"
}
# The monitor shows exactly corvalen-frame's picture at its size.
screen_shows_sky() {
  take_screenshot "$@" &&
    [[ "$(differing_pixels "$work/screen.png" "$work/expected-screen.png")" == "0" ]]
}
# corvalen-frame's 209x200 picture is somewhere on the monitor, pixel for
# pixel; $sky_at is then its place.
window_sky_shows() {
  take_screenshot "$@" &&
    convert "$work/screen.png" -depth 8 ppm:"$work/screen.ppm" &&
    sky_at=$("$system_python" "$support/find-picture.py" "$work/screen.ppm" "$work/expected-sky.ppm")
}
# What the last try saw: the screen cast's error, or how far the monitor's
# picture is from the full-screen one.
shot_problem() {
  if [[ -s "$work/shot.errors" ]]; then cat "$work/shot.errors"
  elif [[ ! -s "$work/screen.png" ]]; then echo "no picture of the monitor"
  elif [[ "${1:-}" == window ]]; then echo "the monitor's picture holds no such sky"
  else pixels_differing "$work/screen.png" "$work/expected-screen.png"; fi
}

window_row() {
  start_program window --weather clear --time night
  wait_for 30 window_sky_shows window window ||
    fail "window: corvalen-frame's 209x200 sky is not on the monitor in 30 s ($(shot_problem window));" \
         "errors: $(cat "$work/window.errors")"
  expect_running window "window"
  end_program
  echo "window: its sky shows at $sky_at, pixel for pixel"
}

fullscreen_row() {
  start_program fullscreen --fullscreen --weather clear --time night
  wait_for 30 screen_shows_sky "full screen" fullscreen ||
    fail "full screen: the monitor is not corvalen-frame's $screen picture in 30 s" \
         "($(shot_problem)); errors: $(cat "$work/fullscreen.errors")"
  expect_running fullscreen "full screen"
  end_program
  echo "full screen: the monitor shows corvalen-frame's $screen picture"
}

wallpaper_row() {
  local lines
  status=0
  timeout 30 "$program" --wallpaper --weather clear --time night 2>"$work/wallpaper.errors" ||
    status=$?
  [[ "$status" != 124 ]] || fail "wallpaper: the program still ran after 30 s"
  [[ "$status" == 1 ]] ||
    fail "wallpaper: ended with status $status, not 1; errors: $(cat "$work/wallpaper.errors")"
  lines=$(wc -l <"$work/wallpaper.errors")
  [[ "$lines" == 1 ]] ||
    fail "wallpaper: $lines lines on stderr, not one: $(cat "$work/wallpaper.errors")"
  grep -q wallpaper "$work/wallpaper.errors" ||
    fail "wallpaper: the message does not name --wallpaper: $(cat "$work/wallpaper.errors")"
  echo "wallpaper: refused with status 1: $(cat "$work/wallpaper.errors")"
}

for row in "${rows[@]}"; do
  case $row in
    window | fullscreen | wallpaper) "${row}_row" ;;
    *) fail "no row $row (window, fullscreen, wallpaper)" ;;
  esac
done
echo "mutter_wayland test: ${rows[*]} as expected"
