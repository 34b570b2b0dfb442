#!/usr/bin/env bash
# The live wallpaper on sway: `corvalen --wallpaper` on a headless sway with
# two outputs puts a background layer surface on each, and each output shows
# exactly corvalen-frame's picture at its size; so again after an output is
# plugged in, resized, switched off and on. A window mapped over the
# wallpaper stays above it. Under rain, a full-screen window over one output
# stops that output's frames while the other's go on, and they come back
# when it leaves. SIGTERM ends the program with status 0, and it writes
# nothing to stderr.
#   tests/program/sway_wallpaper_test.sh PROGRAM CORVALEN-FRAME
set -euo pipefail
source "$(dirname "$0")/../support/sway-session.sh"
program=${1:?usage: sway_wallpaper_test.sh PROGRAM CORVALEN-FRAME}
frame=${2:?usage: sway_wallpaper_test.sh PROGRAM CORVALEN-FRAME}
begin_sway_session "sway wallpaper test"
# No swaybg: its own background surface would cover ours.
SWAY_BACKGROUND="" start_sway 1280x720 1024x768 || fail "sway did not start"
window_pid=""
cleanup_window() { [[ -n "$window_pid" ]] && { kill "$window_pid" 2>/dev/null || true; wait "$window_pid" 2>/dev/null || true; }; }
trap 'cleanup_window; end_sway_session' EXIT

# Pixels of OUTPUT differing from corvalen-frame's picture at SIZE.
differing_pixels() {
  local output=$1 size=$2
  [[ -f "$work/expected-$size.png" ]] ||
    "$frame" --weather clear --time night --size "$size" --png "$work/expected-$size.png"
  grim -o "$output" "$work/shown-$output.png" 2>/dev/null || { echo "no screenshot"; return; }
  compare -metric AE "$work/shown-$output.png" "$work/expected-$size.png" null: 2>&1 || true
}
picture_as_expected() { [[ "$(differing_pixels "$1" "$2")" == "0" ]]; }
expect_sky() {
  local what=$1 pair output size
  shift
  for pair in "$@"; do
    IFS=: read -r output size <<<"$pair"
    wait_for 30 picture_as_expected "$output" "$size" ||
      fail "$what: $output differs from corvalen-frame's $size picture in" \
           "$(differing_pixels "$output" "$size") pixels; errors: $(cat "$work/errors")"
  done
  echo "$what: $*"
}
# The colour of one pixel of the whole layout, as "R,G,B".
pixel_at() {
  grim -g "$1,$2 1x1" -t ppm - 2>/dev/null | convert ppm:- -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:
}

"$program" --wallpaper --weather clear --time night 2>"$work/errors" &
pid=$!
expect_sky "two outputs" HEADLESS-1:1280x720 HEADLESS-2:1024x768

# An output plugged in gets a sky; a resized one a sky at its new size.
sway_msg create_output >/dev/null
sway_msg output HEADLESS-3 mode 800x600 position 2304 0 >/dev/null
expect_sky "a third output plugged in" HEADLESS-1:1280x720 HEADLESS-2:1024x768 HEADLESS-3:800x600
sway_msg output HEADLESS-2 mode 800x600 >/dev/null
expect_sky "the second output resized" HEADLESS-2:800x600 HEADLESS-3:800x600
# Switched off, its sky goes with it; switched on again, it has one anew.
sway_msg output HEADLESS-3 disable >/dev/null
sway_msg output HEADLESS-3 enable >/dev/null
expect_sky "the third output switched off and on" HEADLESS-1:1280x720 HEADLESS-3:800x600

# A window over the wallpaper stays above it: the middle of the first
# output shows the window's day sky, not the wallpaper's night.
"$program" --weather clear --time day 2>"$work/window-errors" &
window_pid=$!
day_sky() { [[ "$(pixel_at 640 360)" != "$(convert "$work/expected-1280x720.png" -format '%[fx:int(255*p{640,360}.r)],%[fx:int(255*p{640,360}.g)],%[fx:int(255*p{640,360}.b)]' info:)" ]]; }
wait_for 30 day_sky || fail "the window does not show over the wallpaper"
night=$(pixel_at 640 360)
sleep 1
[[ "$(pixel_at 640 360)" == "$night" ]] || fail "the window did not stay above the wallpaper"
cleanup_window
window_pid=""
expect_sky "the window closed" HEADLESS-1:1280x720

kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/errors")"
[[ ! -s "$work/errors" ]] || fail "the program wrote errors: $(cat "$work/errors")"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[[ $status -eq 0 ]] || fail "SIGTERM ended the program with status $status, not 0"

# Rain on two outputs (the third switched off): a full-screen window over
# the first stops its frames; the second's go on.
sway_msg output HEADLESS-3 disable >/dev/null
sway_msg output HEADLESS-2 mode 1024x768 >/dev/null
CORVALEN_FRAME_STATS="$work/stats" "$program" --wallpaper --weather rain --time day 2>"$work/errors" &
pid=$!
# Each output's frames so far, as "FIRST SECOND".
frames_each() { sed -n 's/.*rendered_each=\([0-9]*\),\([0-9]*\).*/\1 \2/p' "$work/stats" 2>/dev/null; }
# Waits for the statistics to be written anew and prints them.
next_frames() {
  local before now
  before=$(cat "$work/stats" 2>/dev/null || true)
  for _ in $(seq 100); do
    now=$(cat "$work/stats" 2>/dev/null || true)
    [[ -n "$now" && "$now" != "$before" ]] && break
    sleep 0.05
  done
  frames_each
}
both_running() { local f; f=$(frames_each); [[ -n "$f" ]] && read -r a b <<<"$f" && (( a > 20 && b > 20 )); }
wait_for 30 both_running || fail "the wallpaper's frames do not run on both outputs: [$(cat "$work/stats" 2>/dev/null)]"

"$program" --weather clear --time night 2>"$work/window-errors" &
window_pid=$!
window_con() { sway_msg -t get_tree -r | python3 -c '
import json, sys
pid = int(sys.argv[1])
def find(node):
    if node.get("pid") == pid:
        yield node["id"]
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from find(child)
print(next(find(json.load(sys.stdin)), ""))
' "$window_pid"; }
has_window() { [[ -n "$(window_con)" ]]; }
wait_for 30 has_window || fail "the window did not appear"
sway_msg "[con_id=$(window_con)] move container to output HEADLESS-1, fullscreen enable" >/dev/null
# Once the compositor stops calling for the covered output's frames, its count stays.
covered_still() {
  local a1 b1 a2 b2
  read -r a1 b1 <<<"$(next_frames)"
  sleep 1
  read -r a2 b2 <<<"$(next_frames)"
  echo "covered: first $a1 -> $a2, second $b1 -> $b2"
  (( a2 - a1 <= 1 && b2 - b1 > 20 ))
}
wait_for 30 covered_still >"$work/covered.log" ||
  fail "a full-screen window over the first output did not stop its frames alone: $(tail -n 1 "$work/covered.log")"
tail -n 1 "$work/covered.log"
sway_msg "[con_id=$(window_con)] fullscreen disable, move container to workspace 9" >/dev/null
uncovered_runs() {
  local a1 b1 a2 b2
  read -r a1 b1 <<<"$(next_frames)"
  sleep 1
  read -r a2 b2 <<<"$(next_frames)"
  echo "uncovered: first $a1 -> $a2, second $b1 -> $b2"
  (( a2 - a1 > 20 && b2 - b1 > 20 ))
}
wait_for 30 uncovered_runs >"$work/uncovered.log" ||
  fail "the first output's frames did not come back: $(tail -n 1 "$work/uncovered.log")"
tail -n 1 "$work/uncovered.log"
[[ ! -s "$work/errors" ]] || fail "the program wrote errors: $(cat "$work/errors")"
echo "sway wallpaper test: every output covered with corvalen-frame's picture, followed, under windows"
