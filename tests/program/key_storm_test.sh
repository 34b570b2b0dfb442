#!/usr/bin/env bash
# The window under a storm of keys: weather and time shortcuts sent through
# XTest, a thousand a second for ten seconds. Every key is taken in order
# (the last ones leave a clear night, whose sky must then be exactly
# corvalen-frame's), resident memory stays flat, and afterwards the frames
# come at the weather's rate again (rain: one every 10 ms; a rate below 60 a
# second would mean frames late by half an interval on average, as when a
# cloudy sky's 25 ms outlived it).
# The rates and the memory are printed; under the sanitizers
# (CORVALEN_TEST_SANITIZED set), which hold freed memory back, the memory is
# not judged.
#   tests/program/key_storm_test.sh PROGRAM CORVALEN-FRAME
set -euo pipefail
source "$(dirname "$0")/../support/xvfb-session.sh"
source "$(dirname "$0")/../support/wait-for.sh"
program=${1:?usage: key_storm_test.sh PROGRAM CORVALEN-FRAME}
frame=${2:?usage: key_storm_test.sh PROGRAM CORVALEN-FRAME}
find_picture="$(cd "$(dirname "$0")/../support" && pwd)/find-picture.py"
begin_session "key storm test"
start_xvfb 800x600 || fail "Xvfb did not start"

readonly seconds=10 keys_a_second=1000 most_growth_kb=8192 least_rate=60
CORVALEN_FRAME_STATS="$work/stats" "$program" --weather rain --time day 2>"$work/errors" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Corvalen$' | head -n 1) ||
  fail "no window titled Corvalen: $(cat "$work/errors")"
xdotool windowfocus --sync "$window"

field() { sed -n "s/.*\b$1=\([0-9]*\).*/\1/p" "$work/stats" 2>/dev/null | grep . || echo -1; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
ticked_past() { (( $(field ticks) > $1 )); }
wait_for 30 ticked_past 50 || fail "no frames: $(cat "$work/errors")"

# Every weather and every time, in an order that changes both at each key,
# KEYS_A_SECOND Ctrl+key presses a second for SECONDS seconds through XTest
# (xdotool's own pace stays well below this).
storm() {
  /usr/bin/python3 - "$1" "$2" <<'EOF'
import ctypes, sys, time
rate, seconds = int(sys.argv[1]), int(sys.argv[2])
x11, xtest = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XFlush.argtypes = x11.XSync.argtypes = [ctypes.c_void_p]
xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
code = lambda name: x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
control = code("Control_L")
keys = [code(k) for k in "r d s n l e a d c n".split()]
start = time.monotonic()
for n in range(rate * seconds):
    for key, down in ((control, 1), (keys[n % len(keys)], 1), (keys[n % len(keys)], 0), (control, 0)):
        xtest.XTestFakeKeyEvent(display, key, down, 0)
    if n % 50 == 49:
        x11.XFlush(display)
        # On time, never ahead: a thousand a second.
        ahead = start + (n + 1) / rate - time.monotonic()
        if ahead > 0:
            time.sleep(ahead)
x11.XSync(display, 0)
EOF
}
# A first second, so what the first keys allocate once is not counted as growth.
storm "$keys_a_second" 1
rss0=$(rss_kb)
start_ns=$(date +%s%N)
storm "$keys_a_second" "$seconds"
storm_ms=$(( ($(date +%s%N) - start_ns) / 1000000 ))
xdotool key --clearmodifiers --delay 1 ctrl+l ctrl+n
kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/errors")"

# The last keys win: the window's sky is a clear night, pixel for pixel.
"$frame" --weather clear --time night --png "$work/expected.png"
convert "$work/expected.png" -depth 8 "$work/expected.ppm"
night_shown() {
  import -window "$window" -depth 8 "$work/window.ppm" 2>/dev/null &&
    /usr/bin/python3 "$find_picture" "$work/window.ppm" "$work/expected.ppm" >/dev/null
}
wait_for 30 night_shown || fail "after the keys the window is not corvalen-frame's clear night"
rss1=$(rss_kb)
[[ -n "${CORVALEN_TEST_SANITIZED:-}" ]] || (( rss1 - rss0 < most_growth_kb )) ||
  fail "resident memory grew from $rss0 kB to $rss1 kB over $(( seconds * keys_a_second )) keys"

# Rain again: its frames come at its own rate.
xdotool key --clearmodifiers ctrl+r
# (The statistics' times are the program's steady clock.)
stats_written_after() { [[ "$(field ns)" -gt $1 ]]; }
wait_for 10 stats_written_after "$(field ns)" || fail "no statistics"
t0=$(field ticks) n0=$(field ns)
wait_for 10 stats_written_after $(( n0 + 2000000000 )) || fail "no statistics for two seconds"
t1=$(field ticks) n1=$(field ns)
rate=$(( (t1 - t0) * 1000000000 / (n1 - n0) ))
(( rate >= least_rate )) || fail "after the keys, rain makes $rate frames a second, not 100"
[[ ! -s "$work/errors" ]] || fail "the program wrote errors: $(cat "$work/errors")"
echo "key storm test: $(( seconds * keys_a_second )) keys in $storm_ms ms;" \
     "RSS $rss0 -> $rss1 kB; rain then at $rate frames a second; the last keys' sky exact"
