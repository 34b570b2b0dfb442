#!/usr/bin/env bash
# Every output covered on sway: `corvalen --fullscreen --all-monitors` on a
# headless sway with three outputs of different sizes puts one full-screen
# view on each output, at that output's size, and each output shows exactly
# corvalen-frame's picture at its size (the moon placed by its width), not
# sway's magenta background; so again after a monitor is plugged in and
# after the main window is moved to another output; and started by swayidle
# as the README says, ended by the first input.
#   tests/program/sway_all_monitors_test.sh PROGRAM CORVALEN-FRAME
set -euo pipefail
source "$(dirname "$0")/../support/sway-session.sh"
program=${1:?usage: sway_all_monitors_test.sh PROGRAM CORVALEN-FRAME}
frame=${2:?usage: sway_all_monitors_test.sh PROGRAM CORVALEN-FRAME}
begin_sway_session "sway all-monitors test"
all_sizes=(1280x720 1024x768 800x600)
start_sway 1280x720 1024x768 || fail "sway did not start"
main_con=""  # sway's id for the main window, once known

# One line per full-screen view of the program: "OUTPUT WxH", by output,
# with " main" for the main window once $main_con is known.
full_screen_views() {
  sway_msg -t get_tree -r | python3 -c '
import json, sys
pid, main = int(sys.argv[1]), sys.argv[2]
def views(node, output):
    if node.get("type") == "output":
        output = node["name"]
    if node.get("pid") == pid and node.get("fullscreen_mode") == 1:
        mark = " main" if str(node["id"]) == main else ""
        yield "%s %dx%d%s" % (output, node["rect"]["width"], node["rect"]["height"], mark)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from views(child, output)
print("\n".join(sorted(views(json.load(sys.stdin), None))))
' "$pid" "$main_con"
}
views_are() { [[ "$(full_screen_views)" == "$1" ]]; }

# Pixels of OUTPUT differing from corvalen-frame's picture at SIZE.
differing_pixels() {
  local output=$1 size=$2
  grim -o "$output" "$work/shown-$output.png" 2>/dev/null || { echo "no screenshot"; return; }
  compare -metric AE "$work/shown-$output.png" "$work/expected-$size.png" null: 2>&1 || true
}
picture_as_expected() { [[ "$(differing_pixels "$1" "$2")" == "0" ]]; }

# Every output of OUTPUT:SIZE ... holds one full-screen view of its size
# showing corvalen-frame's picture, and no other output holds one.
expect_covered() {
  local what=$1 expected="" pair
  shift
  for pair in "$@"; do expected+="${pair%%:*} ${pair#*:}"$'\n'; done
  expected=${expected//:/ }  # OUTPUT:SIZE:main
  expected=${expected%$'\n'}
  wait_for 30 views_are "$expected" ||
    fail "$what: sway's full-screen views of the program are [$(full_screen_views | tr '\n' ';')]," \
         "not [$(tr '\n' ';' <<<"$expected")]; errors: $(cat "$work/errors")"
  for pair in "$@"; do
    IFS=: read -r output size _ <<<"$pair"
    wait_for 30 picture_as_expected "$output" "$size" ||
      fail "$what: $output differs from corvalen-frame's $size picture in" \
           "$(differing_pixels "$output" "$size") pixels"
  done
  # Still so once every output shows its sky.
  views_are "$expected" || fail "$what: the views moved: [$(full_screen_views | tr '\n' ';')]"
  echo "$what: $(tr '\n' ';' <<<"$expected")"
}

for size in "${all_sizes[@]}"; do
  "$frame" --weather clear --time night --size "$size" --png "$work/expected-$size.png"
done

"$program" --fullscreen --all-monitors --weather clear --time night 2>"$work/errors" &
pid=$!
expect_covered "two outputs" HEADLESS-1:1280x720 HEADLESS-2:1024x768

# A monitor plugged in: it gets a sky of its own.
sway_msg create_output >/dev/null
sway_msg output HEADLESS-3 mode 800x600 position 2304 0 >/dev/null
expect_covered "a third output plugged in" \
  HEADLESS-1:1280x720 HEADLESS-2:1024x768 HEADLESS-3:800x600

# The main window moved to the second output: the sky that was there moves to
# the first, rather than staying under the main window (sway keeps one
# full-screen window per output and would drop the other's full screen).
main_con=$(sway_msg -t get_tree -r | python3 -c '
import json, sys
pid = int(sys.argv[1])
def cons(node, output):
    if node.get("type") == "output":
        output = node["name"]
    if node.get("pid") == pid and output == "HEADLESS-1":
        yield node["id"]
    for child in node.get("nodes", []):
        yield from cons(child, output)
print(next(cons(json.load(sys.stdin), None)))
' "$pid")
sway_msg "[con_id=$main_con] move container to output HEADLESS-2" >/dev/null
expect_covered "the main window moved" \
  HEADLESS-1:1280x720 HEADLESS-2:1024x768:main HEADLESS-3:800x600

kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/errors")"
[[ ! -s "$work/errors" ]] || fail "the program wrote errors: $(cat "$work/errors")"
kill "$pid"
wait "$pid" 2>/dev/null || true

# As the README's swayidle line starts it (after a second here), and ended
# on the first input (a synthetic cursor move).
main_con=""
swayidle -w timeout 1 "$program --fullscreen --all-monitors --weather clear --time night \
                       2>$work/errors & echo \$! >$work/idle-started" \
         resume "kill \$(cat $work/idle-started)" >"$work/swayidle.log" 2>&1 &
idle_pid=$!
started() { [[ -s "$work/idle-started" ]]; }
wait_for 30 started || fail "swayidle did not start the program: $(cat "$work/swayidle.log")"
pid=$(cat "$work/idle-started")
expect_covered "started by swayidle" HEADLESS-1:1280x720 HEADLESS-2:1024x768 HEADLESS-3:800x600
sway_msg seat seat0 cursor move 5 5 >/dev/null
ended() { ! kill -0 "$pid" 2>/dev/null; }
wait_for 30 ended || fail "the first input did not end the program"
kill "$idle_pid"
wait "$idle_pid" 2>/dev/null || true
[[ ! -s "$work/errors" ]] || fail "the program wrote errors: $(cat "$work/errors")"
echo "sway all-monitors test: every output covered, each with corvalen-frame's picture at its size"
