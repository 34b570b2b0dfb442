#!/usr/bin/env bash
# Measures the running program on a Wayland compositor: weston's headless
# output with its software renderer, or sway's headless output with wlroots'
# software renderer (pixman), one output of WIDTHxHEIGHT. In the mode
# "fullscreen" every program is full screen on that output; in the mode
# "window" each is its own natural window (the program's default window, its
# sky 209 x 200 below the menu bar; the plain-QPainter program's 209 x 200),
# floating on sway, which would otherwise tile it over the whole output.
# Per weather (day sky) it runs, one at a time and taking turns A B C A B C,
# the program with the sky on its own sub-surface (A), the program drawing
# through Qt's window buffer (B, CORVALEN_DRAW=toolkit) and the plain-QPainter
# program (C, bench/plain_painter_program.cpp), and reports each one's CPU and
# the compositor's (% of one core, all threads, from /proc/PID/task/*/schedstat;
# sway runs as nobody, its counters are still readable by root) and the frames
# presented per second, the medians of the rounds, and A and B as ratios to C
# and A to B (the sub-surface's total over the window buffer's).
# On its headless output sway shows a full-screen window made of one surface
# straight from the client's buffer (direct scan-out), which a real display
# cannot do with a shared-memory buffer: "sway-noscanout" runs sway with that
# switched off (sway -D noscanout), so every road is composed as it would be
# on a monitor.
#   bench/measure-wayland.sh [build-dir] [seconds per turn] [rounds] [WIDTHxHEIGHT]
#                            [weston|sway|sway-noscanout] [fullscreen|window]
# (defaults: build 3 3 1920x1080 weston fullscreen). sway is the Debian
# package sway, weston the package weston.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/measure-lib.sh
source tests/support/sway-session.sh  # start_sway, sway_msg, wait_for
build=${1:-build}
seconds=${2:-3}
rounds=${3:-3}
size=${4:-1920x1080}
compositor=${5:-weston}
mode=${6:-fullscreen}
program="$build/app/corvalen"
plain="$build/bench/plain-painter"
for p in "$program" "$plain"; do
  [[ -x "$p" ]] || { echo "measure-wayland: no program at $p (build with -DCORVALEN_BENCHMARKS=ON first)" >&2; exit 2; }
done
[[ $compositor == weston || $compositor == sway || $compositor == sway-noscanout ]] ||
  { echo "measure-wayland: the compositor is weston, sway or sway-noscanout, not $compositor" >&2; exit 2; }
server=${compositor%-noscanout}
[[ $mode == fullscreen || $mode == window ]] ||
  { echo "measure-wayland: the mode is fullscreen or window, not $mode" >&2; exit 2; }
command -v "$server" >/dev/null ||
  { echo "measure-wayland: $server is missing (Debian package $server)" >&2; exit 2; }
[[ $compositor == weston ]] || command -v swaymsg >/dev/null ||
  { echo "measure-wayland: swaymsg is missing (Debian package sway)" >&2; exit 2; }

work=$(mktemp -d)
chmod 711 "$work"  # on sway, nobody passes through to its runtime folder
compositor_pid=""; server_pid=""; pid=""; SWAY_PID=""
stop_all() {
  [[ -n "$pid" ]] && { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  [[ -n "$server_pid" ]] && { kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap stop_all EXIT
fail() {
  echo "measure-wayland: FAILED: $*" >&2
  for log in "$work/weston.log" "$work/sway.log"; do
    [[ -s $log ]] && { echo "--- $(basename "$log") (last lines):" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

if [[ $compositor == weston ]]; then
  export XDG_RUNTIME_DIR="$work"
  weston --backend=headless-backend.so --use-pixman \
    --width="${size%x*}" --height="${size#*x}" --socket=bench-wayland --idle-time=0 \
    >"$work/weston.log" 2>&1 &
  server_pid=$!
  compositor_pid=$server_pid
  for _ in $(seq 100); do [[ -S "$work/bench-wayland" ]] && break; sleep 0.1; done
  [[ -S "$work/bench-wayland" ]] || fail "weston did not start"
  export WAYLAND_DISPLAY=bench-wayland QT_QPA_PLATFORM=wayland
  unset DISPLAY
else
  # Headless, pixman, as nobody (sway-session.sh); no swaybg. start_sway
  # finds sway on PATH: for sway-noscanout, a stand-in that adds the flag.
  if [[ $compositor == sway-noscanout ]]; then
    mkdir -m 755 "$work/bin"
    printf '#!/bin/sh\nexec %s -D noscanout "$@"\n' "$(command -v sway)" >"$work/bin/sway"
    chmod 755 "$work/bin/sway"
    PATH="$work/bin:$PATH" SWAY_BACKGROUND="" start_sway "$size" || fail "sway did not start"
  else
    SWAY_BACKGROUND="" start_sway "$size" || fail "sway did not start"
  fi
  server_pid=$SWAY_PID
  # SWAY_PID is runuser's; sway is its child.
  compositor_pid=$(cat /proc/"$SWAY_PID"/task/*/children | awk '{ print $1 }')
  [[ $(cat /proc/"$compositor_pid"/comm 2>/dev/null) == sway ]] || fail "no sway process under runuser"
  if [[ $mode == window ]]; then
    sway_msg 'for_window [app_id=".*"] floating enable' >/dev/null || fail "swaymsg for_window failed"
  fi
fi

full=(); plain_full=()
[[ $mode == fullscreen ]] && { full=(--fullscreen); plain_full=(PLAIN_PAINTER_FULL_SCREEN=1); }

# Where each program's pixels lie: the sizes of the buffers it makes
# (WAYLAND_DEBUG; the sky's own sub-surface's are XRGB8888, format 1, the
# window's ARGB8888, format 0) and, on sway, the window's place in the tree.
describe() {  # name command...
  local name=$1; shift
  rm -f "$work/debug"
  env WAYLAND_DEBUG=1 "$@" 2>"$work/debug" &
  pid=$!
  sleep 2.5
  local tree=""
  if [[ $server == sway ]]; then
    tree=$(sway_msg -t get_tree -r | python3 -c '
import json, sys
pid = int(sys.argv[1])
def find(node, floating=False):
    if node.get("pid") == pid:
        r = node["rect"]
        yield "%s %dx%d at %d,%d%s" % ("floating" if floating else "tiled", r["width"], r["height"], r["x"], r["y"],
                                       ", full screen" if node.get("fullscreen_mode") else "")
    for child in node.get("nodes", []):
        yield from find(child, floating)
    for child in node.get("floating_nodes", []):
        yield from find(child, True)
print(next(find(json.load(sys.stdin)), "not in the tree"))
' "$pid")
  fi
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
  # The last buffer made of each format: what the program now draws into.
  local buffers
  buffers=$(sed -n 's/.*create_buffer(new id [^,]*, [0-9]*, \([0-9]*\), \([0-9]*\), [0-9]*, \([0-9]*\)).*/\3 \1x\2/p' "$work/debug" |
    awk '{ last[$1] = $2 } END { if ("1" in last) printf "sky sub-surface %s; ", last["1"];
                                 if ("0" in last) printf "window buffer %s", last["0"] }')
  echo "# $name: ${buffers:-no buffers}${tree:+; sway: $tree}"
}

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

label="$compositor $mode"
[[ $mode == fullscreen ]] && label+=" $size" || label+=" (output $size)"
echo "# $label, $rounds rounds of $seconds s"
describe "sub-surface" "$program" "${full[@]}" --weather rain --time day
describe "toolkit" env CORVALEN_DRAW=toolkit "$program" "${full[@]}" --weather rain --time day
describe "plain" env PLAIN_PAINTER_WEATHER=rain "${plain_full[@]}" "$plain"

column=$size; [[ $mode == window ]] && column=window
printf '%-10s %-11s | %-21s %5s | %-21s %5s | %-21s %5s | %6s %6s %6s\n' size weather \
  "sub-surface cpu+comp" fps "toolkit cpu+comp" fps "plain cpu+comp" fps "A/C" "B/C" "A/B"
for weather in rain snow clear armageddon cloudy; do
  : >"$work/turns"
  for _ in $(seq "$rounds"); do
    a=$(turn "$work/a" "$program" "${full[@]}" --weather "$weather" --time day)
    b=$(turn "$work/b" env CORVALEN_DRAW=toolkit "$program" "${full[@]}" --weather "$weather" --time day)
    c=$(turn "$work/c" env PLAIN_PAINTER_WEATHER="$weather" "${plain_full[@]}" "$plain")
    echo "$a $b $c" >>"$work/turns"
  done
  # A/B from the totals' medians; a still sky (no frames either way) prints "-".
  echo "$column $weather $(medians "$work/turns")" | awk '{
    ab = ($5 > 0 || $8 > 0) ? sprintf("%5.2fx", ($3 + $4) / ($6 + $7)) : "    -"
    printf "%-10s %-11s | %7.1f + %-11.1f %5.1f | %7.1f + %-11.1f %5.1f | %7.1f + %-11.1f %5.1f | %5.2fx %5.2fx %6s\n",
           $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11,
           ($3 + $4) / ($9 + $10), ($6 + $7) / ($9 + $10), ab }'
done
