#!/usr/bin/env bash
# Measures the sky on one monitor against two: Xorg with the dummy video
# driver, outputs set by xrandr as real monitors of WxH side by side, the
# program as a screen saver on the root (one sky per monitor) in one
# weather. The layouts take turns, one monitor then two, A B A B, in one
# run of the program, which follows them; for each: the program's CPU and
# the X server's (% of one core, all threads), the frames presented a
# second (all monitors), and the medians of the rounds; then the ratio.
#   bench/measure-monitors.sh [build-dir] [seconds per turn] [rounds] [WxH] [weather]
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/support/xvfb-session.sh
source bench/measure-lib.sh
build=${1:-build}
seconds=${2:-3}
rounds=${3:-3}
size=${4:-3840x2160}
weather=${5:-snow}
program="$build/app/corvalen"
[[ -x "$program" ]] || { echo "measure-monitors: no program at $program" >&2; exit 2; }
command -v Xorg >/dev/null || { echo "measure-monitors: Xorg is missing (xserver-xorg-core, xserver-xorg-video-dummy)" >&2; exit 2; }
width=${size%x*}; height=${size#*x}

begin_session measure-monitors
xorg_pid=""
stop_all() {
  [[ -n "$xorg_pid" ]] && kill "$xorg_pid" 2>/dev/null
  end_session
}
trap stop_all EXIT

mkdir -p "$work/conf.d"
cat >"$work/xorg.conf" <<EOF
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 512000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual $(( 2 * width )) $height
  EndSubSection
EndSection
EOF
Xorg -displayfd 3 -noreset -nolisten tcp -config "$work/xorg.conf" -configdir "$work/conf.d" \
  -logfile "$work/Xorg.log" 3>"$work/display" >/dev/null 2>&1 &
xorg_pid=$!
for _ in $(seq 200); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || fail "Xorg did not start: $(tail -n 5 "$work/Xorg.log" 2>/dev/null)"
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"
unset WAYLAND_DISPLAY

# A plain 60 Hz timing for the size, on both outputs.
mode="${width}x${height}_bench"
htotal=$(( width + 160 )); vtotal=$(( height + 45 ))
clock=$(awk -v h=$htotal -v v=$vtotal 'BEGIN { printf "%.2f", h * v * 60 / 1e6 }')
xrandr --newmode "$mode" "$clock" "$width" $(( width + 16 )) $(( width + 96 )) "$htotal" \
  "$height" $(( height + 3 )) $(( height + 8 )) "$vtotal"
xrandr --addmode DUMMY0 "$mode"
xrandr --addmode DUMMY1 "$mode"
one() { xrandr --fb "$(( 2 * width ))x$height" --output DUMMY0 --mode "$mode" --pos 0x0 --output DUMMY1 --off; }
two() { xrandr --fb "$(( 2 * width ))x$height" --output DUMMY0 --mode "$mode" --pos 0x0 \
          --output DUMMY1 --mode "$mode" --pos "${width}x0"; }
one

CORVALEN_FRAME_STATS="$work/stats" "$program" --root --weather "$weather" --time day &
pid=$!
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the program ended"

turn() {
  local f0 n0 c0 x0 f1 n1 c1 x1
  f0=$(next_count "$work/stats"); n0=$(stats_ns "$work/stats"); c0=$(cpu_ns "$pid"); x0=$(cpu_ns "$xorg_pid")
  sleep "$seconds"
  f1=$(next_count "$work/stats"); n1=$(stats_ns "$work/stats"); c1=$(cpu_ns "$pid"); x1=$(cpu_ns "$xorg_pid")
  awk -v c=$(( c1 - c0 )) -v x=$(( x1 - x0 )) -v f=$(( f1 - f0 )) -v n=$(( n1 - n0 )) \
    'BEGIN { printf "%.3f %.3f %.2f\n", 100 * c / n, 100 * x / n, f * 1e9 / n }'
}

: >"$work/turns"
for _ in $(seq "$rounds"); do
  one; sleep 1.5; a=$(turn)
  two; sleep 1.5; b=$(turn)
  echo "$a $b" >>"$work/turns"
done
printf '%-10s %-8s | %-22s %8s | %-22s %8s | %7s\n' size weather \
  "one: cpu+X %" "frames/s" "two: cpu+X %" "frames/s" "two/one"
echo "$size $weather $(medians "$work/turns")" | awk '{
  printf "%-10s %-8s | %8.1f + %-11.1f %8.1f | %8.1f + %-11.1f %8.1f | %6.2fx\n",
         $1, $2, $3, $4, $5, $6, $7, $8, ($6 + $7) / ($3 + $4) }'
echo "resident memory with two monitors: $(rss_mb "$pid") MB"
