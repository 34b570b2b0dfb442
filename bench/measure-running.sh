#!/usr/bin/env bash
# Measures the running program under Xvfb beside the plain-QPainter program
# (bench/plain_painter_program.cpp), which makes the same frames and draws
# each whole in paintEvent. For each window size and weather (day sky) it
# reports each program's CPU and the X server's CPU (% of one core, all
# threads, from /proc/PID/task/*/schedstat), the frames presented per second
# and the program's wakeups per second (context switches of all its
# threads); the two programs take turns, A B A B, only one window mapped at
# a time, and each figure is the median of the rounds. Then, per size, snow
# (the whole window changes every frame) beside the floor: bare xcb sending
# the whole window by MIT-SHM every 10 ms (bench/bare_xcb_program.cpp); and
# the program's resident memory. Last the program alone: hidden (unmapped,
# as when minimised) and behind an active screen saver (a stand-in on a
# private session bus).
#   bench/measure-running.sh [build-dir] [seconds per turn] [rounds] [sizes...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/support/xvfb-session.sh
source bench/measure-lib.sh
build=${1:-build}
seconds=${2:-2}
rounds=${3:-3}
shift $(( $# > 3 ? 3 : $# ))
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(209x200 1280x720 1920x1080)
program="$build/app/corvalen"
plain="$build/bench/plain-painter"
floor="$build/bench/bare-xcb"
for p in "$program" "$plain" "$floor"; do
  [[ -x "$p" ]] || { echo "measure-running: no program at $p (build with -DCORVALEN_BENCHMARKS=ON first)" >&2; exit 2; }
done
command -v dbus-daemon >/dev/null || { echo "measure-running: dbus-daemon is missing" >&2; exit 2; }

begin_session measure-running
plain_pid=""; floor_pid=""; bus_pid=""; saver_pid=""
stop_all() {
  for p in "$plain_pid" "$floor_pid" "$saver_pid" "$bus_pid"; do [[ -n "$p" ]] && kill "$p" 2>/dev/null; done
  end_session
}
trap stop_all EXIT

# A screen as large as the largest window asked for.
screen_size=$(printf '%s\n' "${sizes[@]}" 1920x1080 | sort -t x -k1,1n -k2,2n | tail -n 1)
start_xvfb "$screen_size" || fail "Xvfb did not start"
# A private session bus, so the screen saver's stand-in reaches only this run.
# (Into a file: the forked daemon keeps its standard output open.)
dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus"
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r bus_pid; } <"$work/bus"
export DBUS_SESSION_BUS_ADDRESS

window_of() { timeout 10 xdotool search --sync --onlyvisible --name "$1" | head -n 1; }

# One turn of one program: "cpu% x% fps wakeups/s".
turn() {
  local pid=$1 stats=$2
  local f0 n0 c0 x0 w0 f1 n1 c1 x1 w1
  f0=$(next_count "$stats"); n0=$(stats_ns "$stats"); c0=$(cpu_ns "$pid"); x0=$(cpu_ns "$XVFB_PID")
  w0=$(switches "$pid")
  sleep "$seconds"
  f1=$(next_count "$stats"); n1=$(stats_ns "$stats"); c1=$(cpu_ns "$pid"); x1=$(cpu_ns "$XVFB_PID")
  w1=$(switches "$pid")
  # CPU over the same stretch as the frames: from one stats write to another.
  awk -v c=$(( c1 - c0 )) -v x=$(( x1 - x0 )) -v f=$(( f1 - f0 )) -v n=$(( n1 - n0 )) \
    -v w=$(( w1 - w0 )) \
    'BEGIN { printf "%.3f %.3f %.2f %.1f\n", 100 * c / n, 100 * x / n, f * 1e9 / n, w * 1e9 / n }'
}

show() {  # window keys...
  local window=$1; shift
  xdotool windowmap --sync "$window"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  for k in "$@"; do xdotool key --clearmodifiers "$k"; done
  sleep 0.6  # the weather settles, the first whole frame is out
}

printf '%-10s %-11s | %-22s %6s %7s | %-22s %6s %7s | %7s\n' size weather \
  "corvalen cpu+X %" fps wakes/s "plain cpu+X %" fps wakes/s ratio
for size in "${sizes[@]}"; do
  width=${size%x*}; height=${size#*x}
  CORVALEN_FRAME_STATS="$work/a" "$program" & pid=$!
  CORVALEN_FRAME_STATS="$work/b" "$plain" & plain_pid=$!
  a=$(window_of '^Corvalen$') || fail "no Corvalen window"
  b=$(window_of '^Plain painter$') || fail "no plain painter window"
  eval "$(xdotool getwindowgeometry --shell "$a")"
  bar=$(( HEIGHT - 200 ))  # the menu bar above the 209 x 200 client area
  xdotool windowsize --sync "$a" "$width" $(( height + bar )) 2>/dev/null || true
  xdotool windowsize --sync "$b" "$width" "$height" 2>/dev/null || true
  xdotool windowmove "$a" 0 0 windowmove "$b" 0 0
  xdotool windowunmap --sync "$b"
  for entry in rain:ctrl+r snow:ctrl+s clear:ctrl+l armageddon:ctrl+a cloudy:ctrl+c; do
    weather=${entry%%:*}; key=${entry#*:}
    : >"$work/turns"
    for _ in $(seq "$rounds"); do
      xdotool windowunmap --sync "$b"; show "$a" ctrl+d "$key"
      ta=$(turn "$pid" "$work/a")
      xdotool windowunmap --sync "$a"; show "$b" ctrl+d "$key"
      tb=$(turn "$plain_pid" "$work/b")
      echo "$ta $tb" >>"$work/turns"
    done
    # Medians over the rounds, each column on its own.
    echo "$size $weather $(medians "$work/turns")" | awk '{
      printf "%-10s %-11s | %8.1f + %-11.1f %6.1f %7.0f | %8.1f + %-11.1f %6.1f %7.0f | %6.2fx\n",
             $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, ($3 + $4) / ($7 + $8) }'
  done
  # Snow beside the floor, the same way, A B A B.
  xdotool windowunmap --sync "$b"
  CORVALEN_FRAME_STATS="$work/c" "$floor" & floor_pid=$!
  f=$(window_of '^Bare xcb$') || fail "no bare xcb window"
  xdotool windowsize --sync "$f" "$width" "$height" 2>/dev/null || true
  xdotool windowmove "$f" 0 0
  : >"$work/turns"
  for _ in $(seq "$rounds"); do
    xdotool windowunmap --sync "$f"; show "$a" ctrl+d ctrl+s
    ta=$(turn "$pid" "$work/a")
    xdotool windowunmap --sync "$a"; xdotool windowmap --sync "$f"; sleep 0.6
    tf=$(turn "$floor_pid" "$work/c")
    echo "$ta $tf" >>"$work/turns"
  done
  echo "$size $(medians "$work/turns")" | awk '{
    printf "%-10s %-11s | %8.1f + %-11.1f %6.1f %7.0f | %8.1f + %-11.1f %6.1f %7.0f | %6.2fx of the floor\n",
           $1, "snow/floor", $2, $3, $4, $5, $6, $7, $8, $9, ($2 + $3) / ($6 + $7) }'
  kill "$floor_pid"; wait "$floor_pid" 2>/dev/null || true; floor_pid=""
  echo "$size resident memory of corvalen: $(rss_mb "$pid") MB"
  xdotool windowunmap --sync "$b"
  xdotool windowmap --sync "$a"
  if [[ $size == "${sizes[-1]}" ]]; then
    # Hidden, as a minimised window is, and behind an active screen saver:
    # no frames should be made.
    show "$a" ctrl+r
    xdotool windowunmap --sync "$a"; sleep 1
    echo "$size $(turn "$pid" "$work/a")" | awk '{
      printf "%-10s %-11s | %8.2f + %-11.2f %6.1f %7.1f |\n", $1, "(hidden)", $2, $3, $4, $5 }'
    show "$a" ctrl+r
    coproc SAVER { /usr/bin/python3 -u bench/screen_saver_stand_in.py; }
    saver_pid=$SAVER_PID
    read -r _ <&"${SAVER[0]}" || fail "the screen saver's stand-in did not start (python3-dbus?)"
    echo on >&"${SAVER[1]}"; read -r _ <&"${SAVER[0]}"; sleep 1
    echo "$size $(turn "$pid" "$work/a")" | awk '{
      printf "%-10s %-11s | %8.2f + %-11.2f %6.1f %7.1f |\n", $1, "(locked)", $2, $3, $4, $5 }'
    echo off >&"${SAVER[1]}"; read -r _ <&"${SAVER[0]}"; sleep 1
    echo "$size $(turn "$pid" "$work/a")" | awk '{
      printf "%-10s %-11s | %8.2f + %-11.2f %6.1f %7.1f |\n", $1, "(unlocked)", $2, $3, $4, $5 }'
  fi
  kill "$pid" "$plain_pid"; wait "$pid" "$plain_pid" 2>/dev/null || true
  pid=""; plain_pid=""
done
