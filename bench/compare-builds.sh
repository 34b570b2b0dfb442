#!/usr/bin/env bash
# Measures two builds of the running program side by side under Xvfb, as
# measure-running.sh measures it beside plain-painter: for each window size
# and weather (day sky), each build's CPU and the X server's CPU (% of one
# core, all threads) and the frames presented per second, the builds taking
# turns A B A B with only one window mapped at a time; each figure is the
# median of the rounds. Then each build's resident memory at that size.
#   bench/compare-builds.sh BUILD-A BUILD-B [seconds per turn] [rounds] [sizes...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/support/xvfb-session.sh
source bench/measure-lib.sh
[[ $# -ge 2 ]] || { echo "usage: bench/compare-builds.sh BUILD-A BUILD-B [seconds] [rounds] [sizes...]" >&2; exit 2; }
first="$1/app/corvalen"
second="$2/app/corvalen"
seconds=${3:-2}
rounds=${4:-3}
shift $(( $# > 4 ? 4 : $# ))
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(209x200 1920x1080)
for p in "$first" "$second"; do
  [[ -x "$p" ]] || { echo "compare-builds: no program at $p" >&2; exit 2; }
done

begin_session compare-builds
other_pid=""
stop_all() {
  [[ -n "$other_pid" ]] && kill "$other_pid" 2>/dev/null
  end_session
}
trap stop_all EXIT
# A screen as large as the largest window asked for, and its menu bar.
largest=$(printf '%s\n' "${sizes[@]}" | sort -t x -k1,1n -k2,2n | tail -n 1)
start_xvfb "${largest%x*}x$(( ${largest#*x} + 120 ))" || fail "Xvfb did not start"

# The first visible Corvalen window other than $1 (xdotool's --pid needs a
# window manager), waiting for it.
window_besides() {
  local found
  for _ in $(seq 100); do
    found=$(xdotool search --onlyvisible --name '^Corvalen$' 2>/dev/null | grep -vx "$1" | head -n 1 || true)
    [[ -n "$found" ]] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}

turn() {
  local pid=$1 stats=$2
  local f0 n0 c0 x0 f1 n1 c1 x1
  f0=$(next_count "$stats"); n0=$(stats_ns "$stats"); c0=$(cpu_ns "$pid"); x0=$(cpu_ns "$XVFB_PID")
  sleep "$seconds"
  f1=$(next_count "$stats"); n1=$(stats_ns "$stats"); c1=$(cpu_ns "$pid"); x1=$(cpu_ns "$XVFB_PID")
  awk -v c=$(( c1 - c0 )) -v x=$(( x1 - x0 )) -v f=$(( f1 - f0 )) -v n=$(( n1 - n0 )) \
    'BEGIN { printf "%.3f %.3f %.2f\n", 100 * c / n, 100 * x / n, f * 1e9 / n }'
}

show() {  # window keys...
  local window=$1; shift
  xdotool windowmap --sync "$window"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  for k in "$@"; do xdotool key --clearmodifiers "$k"; done
  sleep 0.6  # the weather settles, the first whole frame is out
}

# Both windows to a client area of width x height, at the top-left.
fit() {  # window width height
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  local bar=$(( HEIGHT - 200 ))  # the menu bar above the 209 x 200 client area
  xdotool windowsize --sync "$1" "$2" $(( $3 + bar )) 2>/dev/null || true
  xdotool windowmove "$1" 0 0
}

echo "A: $first"
echo "B: $second"
printf '%-10s %-11s | %-22s %6s | %-22s %6s | %7s\n' size weather \
  "A cpu+X %" fps "B cpu+X %" fps "B/A"
for size in "${sizes[@]}"; do
  width=${size%x*}; height=${size#*x}
  # One after the other, to tell their windows apart.
  CORVALEN_FRAME_STATS="$work/a" "$first" & pid=$!
  a=$(window_besides 0) || fail "no window of A"
  CORVALEN_FRAME_STATS="$work/b" "$second" & other_pid=$!
  b=$(window_besides "$a") || fail "no window of B"
  fit "$a" "$width" "$height"; fit "$b" "$width" "$height"
  xdotool windowunmap --sync "$b"
  for entry in rain:ctrl+r snow:ctrl+s clear:ctrl+l armageddon:ctrl+a cloudy:ctrl+c; do
    weather=${entry%%:*}; key=${entry#*:}
    : >"$work/turns"
    for _ in $(seq "$rounds"); do
      xdotool windowunmap --sync "$b"; show "$a" ctrl+d "$key"
      ta=$(turn "$pid" "$work/a")
      xdotool windowunmap --sync "$a"; show "$b" ctrl+d "$key"
      tb=$(turn "$other_pid" "$work/b")
      echo "$ta $tb" >>"$work/turns"
    done
    echo "$size $weather $(medians "$work/turns")" | awk '{
      printf "%-10s %-11s | %8.1f + %-11.1f %6.1f | %8.1f + %-11.1f %6.1f | %6.2fx\n",
             $1, $2, $3, $4, $5, $6, $7, $8, ($6 + $7) / ($3 + $4) }'
  done
  # After rain, snow, Armageddon, clear and clouds at this size.
  printf '%-10s %-11s | A %d kB | B %d kB\n' "$size" "(RSS)" "$(rss_kb "$pid")" "$(rss_kb "$other_pid")"
  kill "$pid" "$other_pid"; wait "$pid" "$other_pid" 2>/dev/null || true
  pid=""; other_pid=""
done
