#!/usr/bin/env bash
# Measures the running program under Xvfb: for each window size and weather,
# the process's CPU use (user + system, as a share of one core, from /proc)
# and the frames it shows per second; then the same while the window is
# hidden, as a minimised window is.
#   bench/measure-running.sh [build-dir] [seconds per weather] [sizes...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/xvfb-session.sh
build=${1:-build}
seconds=${2:-5}
shift $(( $# > 2 ? 2 : $# ))
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(209x200 1280x720)
program="$build/app/corvalen"
[[ -x "$program" ]] || { echo "measure-running: no program at $program (build first)" >&2; exit 2; }

begin_session measure-running

start_xvfb 1920x1080 || fail "Xvfb did not start"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Waits for the next write of the stats file and prints "frames nanoseconds".
frames_now() {
  local before
  before=$(cat "$work/frames" 2>/dev/null || true)
  for _ in $(seq 50); do
    local now
    now=$(cat "$work/frames" 2>/dev/null || true)
    [[ -n "$now" && "$now" != "$before" ]] && { echo "$now"; return; }
    sleep 0.02
  done
  echo "$before"
}

printf '%-10s %-11s %8s %8s %9s\n' size weather "cpu %" fps interval
for size in "${sizes[@]}"; do
  width=${size%x*}; height=${size#*x}
  CORVALEN_FRAME_STATS="$work/frames" "$program" &
  pid=$!
  window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Corvalen$' | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$window")"
  bar=$(( HEIGHT - 200 ))  # the menu bar above the 209 x 200 client area
  xdotool windowsize --sync "$window" "$width" $(( height + bar )) 2>/dev/null || true
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers ctrl+d
  for entry in rain:ctrl+r snow:ctrl+s clear:ctrl+l armageddon:ctrl+a cloudy:ctrl+c; do
    weather=${entry%%:*}
    xdotool key --clearmodifiers "${entry#*:}"
    sleep 1  # the new weather settles
    read -r f0 n0 < <(frames_now); c0=$(cpu_ticks "$pid")
    sleep "$seconds"
    read -r f1 n1 < <(frames_now); c1=$(cpu_ticks "$pid")
    interval=10; [[ $weather == cloudy ]] && interval=25
    awk -v f0="$f0" -v f1="$f1" -v n0="$n0" -v n1="$n1" -v c0="$c0" -v c1="$c1" -v hz="$ticks" \
        -v size="$size" -v weather="$weather" -v interval="$interval" 'BEGIN {
      secs = (n1 - n0) / 1e9
      printf "%-10s %-11s %8.2f %8.1f %6d ms\n", size, weather, 100 * (c1 - c0) / hz / secs, (f1 - f0) / secs, interval
    }'
  done
  # Hidden (unmapped, as a minimised window is): no frames should be made.
  xdotool windowunmap --sync "$window"
  sleep 1
  read -r f0 n0 < <(frames_now); c0=$(cpu_ticks "$pid")
  sleep "$seconds"
  read -r f1 n1 < <(frames_now); c1=$(cpu_ticks "$pid")
  awk -v f0="$f0" -v f1="$f1" -v n0="$n0" -v n1="$n1" -v c0="$c0" -v c1="$c1" -v hz="$ticks" \
      -v size="$size" -v secs="$seconds" 'BEGIN {
    printf "%-10s %-11s %8.2f %8.1f %9s\n", size, "(hidden)", 100 * (c1 - c0) / hz / secs, (f1 - f0) / secs, "-"
  }'
  xdotool windowmap --sync "$window"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  pid=""
done
