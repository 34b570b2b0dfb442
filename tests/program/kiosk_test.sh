#!/usr/bin/env bash
# Full screen with no window manager, as a kiosk started by xinit runs it:
# the window covers the screen with exactly corvalen-frame's picture, F11 and
# Escape give back the window it was, and a screen resized through RandR is
# followed.
#   tests/program/kiosk_test.sh PROGRAM CORVALEN-FRAME
set -euo pipefail
source "$(dirname "$0")/../support/xvfb-session.sh"
program=${1:?usage: kiosk_test.sh PROGRAM CORVALEN-FRAME}
frame=${2:?usage: kiosk_test.sh PROGRAM CORVALEN-FRAME}
begin_session "kiosk test"
start_xvfb 800x600 || fail "Xvfb did not start"

# "X Y W H" of the program's window, as the server has it.
geometry() {
  xwininfo -id "$window" 2>/dev/null |
    awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
         /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}
# Waits up to 30 s for the window's geometry to satisfy a test on $geometry.
wait_geometry() {
  local want=$1 _
  for _ in $(seq 300); do
    read -r gx gy gw gh <<<"$(geometry)"
    eval "$want" && return 0
    sleep 0.1
  done
  fail "the window is at $(geometry), not where '$want' says"
}
# Waits up to 30 s for the screen to show exactly corvalen-frame's picture.
wait_picture() {
  local size=$1 _ differing=""
  "$frame" --weather clear --time night --size "$size" --png "$work/expected-$size.png"
  for _ in $(seq 60); do
    import -window root "$work/shown.png" 2>/dev/null || true
    differing=$(compare -metric AE "$work/shown.png" "$work/expected-$size.png" null: 2>&1 || true)
    [[ "$differing" == "0" ]] && return 0
    sleep 0.5
  done
  fail "the screen differs from corvalen-frame's $size picture in $differing pixels"
}

"$program" --fullscreen --weather clear --time night 2>"$work/errors" &
pid=$!
window=$(timeout 10 xdotool search --sync --name '^Corvalen$' | head -n 1) ||
  fail "no window titled Corvalen: $(cat "$work/errors")"

wait_geometry '[[ "$gx $gy $gw $gh" == "0 0 800 600" ]]'
wait_picture 800x600

# F11 leaves: the window it would have been, with its menu bar above the sky.
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers F11
wait_geometry '(( gw == 209 && gh > 200 && gh < 600 ))'
read -r _ _ normal_w normal_h <<<"$(geometry)"
xdotool key --clearmodifiers F11
wait_geometry '[[ "$gx $gy $gw $gh" == "0 0 800 600" ]]'

# The screen made smaller through RandR: the window follows it.
xrandr --newmode kiosk-640x480 23.75 640 664 720 800 480 483 487 500 -hsync +vsync
xrandr --addmode screen kiosk-640x480
xrandr --output screen --mode kiosk-640x480
wait_geometry '[[ "$gx $gy $gw $gh" == "0 0 640 480" ]]'
wait_picture 640x480

xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Escape
wait_geometry '(( gw == normal_w && gh == normal_h ))'
kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/errors")"
[[ ! -s "$work/errors" ]] || fail "the program wrote errors: $(cat "$work/errors")"
echo "kiosk test: full screen at 800x600 and 640x480 with corvalen-frame's pixels; the window back at ${normal_w}x${normal_h}"
