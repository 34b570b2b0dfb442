#!/usr/bin/env bash
# Measures the running program on a Wayland compositor: weston's headless
# output with its software renderer, every program full screen. Per weather (day sky) it runs, one at a time and taking
# turns A B C A B C, the program with the sky on its own sub-surface (A), the
# program drawing through Qt's window buffer (B, CORVALEN_DRAW=toolkit) and
# the plain-QPainter program (C, bench/plain_painter_program.cpp), and
# reports each one's CPU and the compositor's (% of one core, all threads,
# from /proc/PID/task/*/schedstat) and the frames presented per second, the
# medians of the rounds, and A and B as ratios to C.
#   bench/measure-wayland.sh [build-dir] [seconds per turn] [rounds] [WIDTHxHEIGHT]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/measure-lib.sh
build=${1:-build}
seconds=${2:-3}
rounds=${3:-3}
size=${4:-1920x1080}
program="$build/app/corvalen"
plain="$build/bench/plain-painter"
for p in "$program" "$plain"; do
  [[ -x "$p" ]] || { echo "measure-wayland: no program at $p (build with -DCORVALEN_BENCHMARKS=ON first)" >&2; exit 2; }
done
command -v weston >/dev/null || { echo "measure-wayland: weston is missing (Debian package weston)" >&2; exit 2; }

work=$(mktemp -d)
chmod 700 "$work"
compositor_pid=""; pid=""
stop_all() {
  for p in "$pid" "$compositor_pid"; do [[ -n "$p" ]] && kill "$p" 2>/dev/null; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap stop_all EXIT
fail() { echo "measure-wayland: FAILED: $*" >&2; exit 1; }

export XDG_RUNTIME_DIR="$work"
weston --backend=headless-backend.so --use-pixman \
  --width="${size%x*}" --height="${size#*x}" --socket=bench-wayland --idle-time=0 \
  >"$work/weston.log" 2>&1 &
compositor_pid=$!
for _ in $(seq 100); do [[ -S "$work/bench-wayland" ]] && break; sleep 0.1; done
[[ -S "$work/bench-wayland" ]] || fail "weston did not start: $(tail -n 3 "$work/weston.log")"
export WAYLAND_DISPLAY=bench-wayland QT_QPA_PLATFORM=wayland
unset DISPLAY

# One turn: starts a program, lets it settle, prints "cpu% compositor% fps".
turn() {  # stats-file command...
  local stats=$1; shift
  rm -f "$stats"
  env CORVALEN_FRAME_STATS="$stats" "$@" 2>>"$work/programs.log" &
  pid=$!
  sleep 1.5
  [[ -s "$stats" ]] || fail "no frame statistics from $*: $(tail -n 3 "$work/programs.log")"
  local f0 n0 c0 x0 f1 n1 c1 x1
  f0=$(next_count "$stats"); n0=$(stats_ns "$stats"); c0=$(cpu_ns "$pid"); x0=$(cpu_ns "$compositor_pid")
  sleep "$seconds"
  f1=$(next_count "$stats"); n1=$(stats_ns "$stats"); c1=$(cpu_ns "$pid"); x1=$(cpu_ns "$compositor_pid")
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
  awk -v c=$(( c1 - c0 )) -v x=$(( x1 - x0 )) -v f=$(( f1 - f0 )) -v n=$(( n1 - n0 )) \
    'BEGIN { printf "%.3f %.3f %.2f\n", 100 * c / n, 100 * x / n, f * 1e9 / n }'
}

printf '%-9s %-11s | %-21s %5s | %-21s %5s | %-21s %5s | %6s %6s\n' size weather \
  "sub-surface cpu+comp" fps "toolkit cpu+comp" fps "plain cpu+comp" fps "A/C" "B/C"
for weather in rain snow clear armageddon cloudy; do
  : >"$work/turns"
  for _ in $(seq "$rounds"); do
    a=$(turn "$work/a" "$program" --fullscreen --weather "$weather" --time day)
    b=$(turn "$work/b" env CORVALEN_DRAW=toolkit "$program" --fullscreen --weather "$weather" --time day)
    c=$(turn "$work/c" env PLAIN_PAINTER_WEATHER="$weather" PLAIN_PAINTER_FULL_SCREEN=1 "$plain")
    echo "$a $b $c" >>"$work/turns"
  done
  echo "$size $weather $(medians "$work/turns")" | awk '{
    printf "%-9s %-11s | %7.1f + %-11.1f %5.1f | %7.1f + %-11.1f %5.1f | %7.1f + %-11.1f %5.1f | %5.2fx %5.2fx\n",
           $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11,
           ($3 + $4) / ($9 + $10), ($6 + $7) / ($9 + $10) }'
done
