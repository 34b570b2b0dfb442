#!/usr/bin/env bash
# A kiosk on Wayland: cage starts `corvalen --fullscreen` as its one program
# on a headless output, and the output shows the sky alone at its size (no
# title bar, no menu row, not the window's first small picture): exactly
# corvalen-frame's picture, read back with grim. Nothing goes to standard
# error, and SIGTERM ends the program and, with it, cage.
#   tests/program/cage_kiosk_test.sh PROGRAM CORVALEN-FRAME
set -euo pipefail
source "$(dirname "$0")/../support/cage-session.sh"
program=${1:?usage: cage_kiosk_test.sh PROGRAM CORVALEN-FRAME}
frame=${2:?usage: cage_kiosk_test.sh PROGRAM CORVALEN-FRAME}
begin_cage_session "cage kiosk test"

# The output turned half round (-r -r), the same size: cage 0.1.4 hands a
# window of the output's size straight to the output instead of composing
# it, and grim then reads from the headless output a picture from before
# (weston-clickdot too). A turned output is always composed; grim turns the
# picture back.
start_cage -r -r -- "$program" --fullscreen --weather clear --time night ||
  fail "cage did not start"
started() { [[ -s "$work/kiosk/pid" ]]; }
wait_for 30 started || fail "cage did not start the program"
kiosk=$(cat "$work/kiosk/pid")

# Pixels of the output differing from corvalen-frame's picture at its size.
differing_pixels() {
  local size
  grim "$work/shown.png" 2>/dev/null || { echo "no screenshot"; return; }
  size=$(identify -format '%wx%h' "$work/shown.png")
  [[ -s "$work/expected-$size.png" ]] ||
    "$frame" --weather clear --time night --size "$size" --png "$work/expected-$size.png"
  echo -n "$size: "
  compare -metric AE "$work/shown.png" "$work/expected-$size.png" null: 2>&1 || true
}
picture_as_expected() { [[ "$(differing_pixels)" == *": 0" ]]; }
wait_for 30 picture_as_expected ||
  fail "the output differs from corvalen-frame's picture at its size in" \
       "$(differing_pixels) pixels; errors: $(cat "$work/kiosk/errors")"
shown=$(differing_pixels)

kill -0 "$kiosk" 2>/dev/null || fail "the program ended: $(cat "$work/kiosk/errors")"
[[ ! -s "$work/kiosk/errors" ]] || fail "the program wrote errors: $(cat "$work/kiosk/errors")"

# SIGTERM ends the program (in a window it keeps the signal's own action,
# status 143; 0 would be a clean exit), and cage ends with its one program.
kill -TERM "$kiosk"
ended() { [[ -s "$work/kiosk/status" ]]; }
wait_for 30 ended || fail "SIGTERM did not end the program"
status=$(cat "$work/kiosk/status")
[[ "$status" == 0 || "$status" == 143 ]] ||
  fail "the program ended with status $status on SIGTERM: $(cat "$work/kiosk/errors")"
cage_ended() {
  [[ ! -r /proc/$CAGE_PID/stat ]] || [[ "$(awk '{print $3}' "/proc/$CAGE_PID/stat")" == Z ]]
}
wait_for 30 cage_ended || fail "cage went on after its program ended"
wait "$CAGE_PID" 2>/dev/null || true
CAGE_PID=""
[[ ! -s "$work/kiosk/errors" ]] || fail "the program wrote errors: $(cat "$work/kiosk/errors")"
echo "cage kiosk test: the output (${shown%%:*}) shows corvalen-frame's picture; SIGTERM ended the program (status $status) and cage"
