#!/usr/bin/env bash
# The live wallpaper on sway: `corvalen --wallpaper` on a headless sway with
# two outputs puts a background layer surface on each, and each output shows
# exactly corvalen-frame's picture at its size; so again after an output is
# plugged in, after one is resized and after one's scale changes. A window mapped over the wallpaper
# stays above it. Under rain, a full-screen window over one output stops
# that output's frames while the other's go on, they come back when it
# leaves, and with every output covered the program stops ticking. SIGTERM
# ends the program with status 0, and it writes nothing to stderr. (sway
# 1.7's headless outputs cannot be switched off: the commit fails.)
#   tests/program/sway_wallpaper_test.sh PROGRAM CORVALEN-FRAME
set -euo pipefail
source "$(dirname "$0")/../support/sway-session.sh"
program=${1:?usage: sway_wallpaper_test.sh PROGRAM CORVALEN-FRAME}
frame=${2:?usage: sway_wallpaper_test.sh PROGRAM CORVALEN-FRAME}
begin_sway_session "sway wallpaper test"
# No swaybg: its own background surface would cover ours.
SWAY_BACKGROUND="" start_sway 1280x720 1024x768 || fail "sway did not start"
window_pid=""
window2_pid=""
# Ends the windows the test opened; never fails (it runs in the exit trap).
cleanup_windows() {
  local p
  for p in "$window_pid" "$window2_pid"; do
    [[ -n "$p" ]] || continue
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  window_pid=""
  window2_pid=""
}
trap 'cleanup_windows; end_sway_session' EXIT

# An output's scale, as sway has it.
output_scale() {
  sway_msg -t get_outputs -r | python3 -c '
import json, sys
print(next((int(o["scale"]) for o in json.load(sys.stdin) if o["name"] == sys.argv[1]), 1))
' "$1"
}
# Pixels of OUTPUT differing from corvalen-frame's picture at SIZE (pixels),
# drawn at the output's scale.
differing_pixels() {
  local output=$1 size=$2 scale expected
  scale=$(output_scale "$output")
  expected="$work/expected-$size-$scale.png"
  [[ -f "$expected" ]] ||
    "$frame" --weather clear --time night --size "$(( ${size%x*} / scale ))x$(( ${size#*x} / scale ))" \
             --scale "$scale" --png "$expected"
  # grim draws at the largest scale of all outputs unless told.
  grim -s "$scale" -o "$output" "$work/shown-$output.png" 2>/dev/null || { echo "no screenshot"; return; }
  # compare looks for a smaller picture inside a larger one: sizes first.
  local shown_size
  shown_size=$(identify -format '%wx%h' "$work/shown-$output.png")
  [[ "$shown_size" == "$size" ]] || { echo "all (the output is $shown_size)"; return; }
  compare -metric AE "$work/shown-$output.png" "$expected" null: 2>&1 || true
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
# The colour of one pixel of the whole layout (in its units), as "R,G,B".
pixel_at() {
  grim -g "$1,$2 1x1" -t ppm - 2>/dev/null |
    convert ppm:- -crop 1x1+0+0 +repage -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:
}

"$program" --wallpaper --weather clear --time night 2>"$work/errors" &
pid=$!
expect_sky "two outputs" HEADLESS-1:1280x720 HEADLESS-2:1024x768

# A window over the wallpaper stays above it: the middle of the first
# output shows the window's day sky, not the wallpaper's night.
"$program" --weather clear --time day 2>"$work/window-errors" &
window_pid=$!
scale=$(output_scale HEADLESS-1)
middle=("$(( 640 / scale ))" "$(( 360 / scale ))")
wallpaper_middle=$(convert "$work/expected-1280x720-$scale.png" -crop 1x1+640+360 +repage \
                     -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:)
day_sky() { [[ "$(pixel_at "${middle[@]}")" != "$wallpaper_middle" ]]; }
wait_for 30 day_sky || fail "the window does not show over the wallpaper"
shown=$(pixel_at "${middle[@]}")
sleep 1
[[ "$(pixel_at "${middle[@]}")" == "$shown" ]] || fail "the window did not stay above the wallpaper"
cleanup_windows
expect_sky "the window closed" HEADLESS-1:1280x720

kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/errors")"
[[ ! -s "$work/errors" ]] || fail "the program wrote errors: $(cat "$work/errors")"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[[ $status -eq 0 ]] || fail "SIGTERM ended the program with status $status, not 0"

# Rain on both outputs: a full-screen window over the first stops its
# frames; the second's go on.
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
# sway's id for the window of a process, once it has one.
con_of() { sway_msg -t get_tree -r | python3 -c '
import json, sys
pid = int(sys.argv[1])
def find(node):
    if node.get("pid") == pid:
        yield node["id"]
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from find(child)
print(next(find(json.load(sys.stdin)), ""))
' "$1"; }
window_con() { con_of "$window_pid"; }
has_window() { [[ -n "$(window_con)" ]]; }
wait_for 30 has_window || fail "the window did not appear"
sway_msg "[con_id=$(window_con)] move container to output HEADLESS-1, fullscreen enable" >/dev/null
# Each output's frames over a second: "stays" (at most the one already
# committed) or "runs" (more than 20), as FIRST and SECOND ask; prints them.
frames_over_a_second() {
  local first=$1 second=$2 a1 b1 a2 b2
  read -r a1 b1 <<<"$(next_frames)"
  sleep 1
  read -r a2 b2 <<<"$(next_frames)"
  echo "first $a1 -> $a2, second $b1 -> $b2"
  frames_are "$first" $(( a2 - a1 )) && frames_are "$second" $(( b2 - b1 ))
}
frames_are() {
  case $1 in
    stays) (( $2 <= 1 )) ;;
    runs) (( $2 > 20 )) ;;
    any) true ;;
  esac
}
# Once the compositor stops calling for the covered output's frames, its count stays.
wait_for 30 frames_over_a_second stays runs >"$work/covered.log" ||
  fail "a full-screen window over the first output did not stop its frames alone: $(tail -n 1 "$work/covered.log")"
echo "covered: $(tail -n 1 "$work/covered.log")"
sway_msg "[con_id=$(window_con)] fullscreen disable, move container to workspace 9" >/dev/null
wait_for 30 frames_over_a_second runs runs >"$work/uncovered.log" ||
  fail "the first output's frames did not come back: $(tail -n 1 "$work/uncovered.log")"
echo "uncovered: $(tail -n 1 "$work/uncovered.log")"

# Both outputs covered: nobody sees the wallpaper, so the program stops
# making frames altogether (its ticks stop too).
"$program" --weather clear --time night 2>>"$work/window-errors" &
window2_pid=$!
second_con() { con_of "$window2_pid"; }
has_second() { [[ -n "$(second_con)" ]]; }
wait_for 30 has_second || fail "the second window did not appear"
sway_msg "[con_id=$(window_con)] move container to output HEADLESS-1, fullscreen enable" >/dev/null
sway_msg "[con_id=$(second_con)] move container to output HEADLESS-2, fullscreen enable" >/dev/null
ticks() { sed -n 's/.*ticks=\([0-9]*\).*/\1/p' "$work/stats" 2>/dev/null; }
ticks_stopped() {
  local t1 t2
  next_frames >/dev/null
  t1=$(ticks)
  sleep 1
  next_frames >/dev/null
  t2=$(ticks)
  echo "both covered: ticks $t1 -> $t2 [$(cat "$work/stats")]"
  (( t2 == t1 ))
}
wait_for 30 ticks_stopped >"$work/stopped.log" ||
  fail "with every output covered the program still ticks: $(tail -n 1 "$work/stopped.log")"
tail -n 1 "$work/stopped.log"
kill "$window2_pid"
wait "$window2_pid" 2>/dev/null || true
window2_pid=""
# The second output shown again: its frames come back, and the loop with them.
wait_for 30 frames_over_a_second any runs >/dev/null || fail "the second output's frames did not come back once shown"
[[ ! -s "$work/errors" ]] || fail "the program wrote errors: $(cat "$work/errors")"
cleanup_windows
kill "$pid"
wait "$pid" 2>/dev/null || true

# A still sky again, as outputs come and change.
"$program" --wallpaper --weather clear --time night 2>"$work/errors" &
pid=$!
expect_sky "started again" HEADLESS-1:1280x720 HEADLESS-2:1024x768
# An output plugged in gets a sky; a resized one a sky at its new size.
sway_msg create_output >/dev/null
sway_msg output HEADLESS-3 mode 800x600 position 2304 0 >/dev/null
expect_sky "a third output plugged in" HEADLESS-1:1280x720 HEADLESS-2:1024x768 HEADLESS-3:800x600
sway_msg output HEADLESS-2 mode 800x600 >/dev/null
expect_sky "the second output resized" HEADLESS-2:800x600 HEADLESS-3:800x600
# An output's scale changed: its buffers follow (1 to 2, or 2 to 1).
sway_msg output HEADLESS-1 scale "$(( 3 - $(output_scale HEADLESS-1) ))" >/dev/null
expect_sky "the first output's scale changed to $(output_scale HEADLESS-1)" HEADLESS-1:1280x720

[[ ! -s "$work/errors" ]] || fail "the program wrote errors: $(cat "$work/errors")"
echo "sway wallpaper test: every output covered with corvalen-frame's picture, followed, under windows"
