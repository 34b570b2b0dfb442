#!/usr/bin/env bash
# Measures the live wallpaper on sway: `corvalen --wallpaper`, a background
# layer surface on every output, on sway's headless backend with wlroots'
# software renderer (pixman), sway running as nobody (sway-session.sh) with
# no swaybg. Two sways run side by side, one with one output of WIDTHxHEIGHT
# and one with two; per weather (day sky) the turns go, one at a time,
# A B C A B C: the wallpaper on one output (A), on two (B), and on one output
# covered by a full-screen window (C; the program itself with a clear sky,
# which makes one frame and then no more). Each turn reports the wallpaper's
# CPU and sway's (% of one core, all threads, from /proc/PID/task/*/schedstat;
# sway runs as nobody, its counters are still readable by root) and the
# frames presented per second per output (the statistics file's count is
# summed over outputs); C also the covering window's CPU. Medians of the
# rounds, and B's total as a ratio to A's.
#   bench/measure-wayland-wallpaper.sh [build-dir] [seconds per turn] [rounds] [WIDTHxHEIGHT]
# (defaults: build 3 3 1920x1080). sway and swaymsg are the Debian package sway.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/measure-lib.sh
source tests/support/sway-session.sh  # start_sway, sway_msg, wait_for
build=${1:-build}
seconds=${2:-3}
rounds=${3:-3}
size=${4:-1920x1080}
program="$build/app/corvalen"
[[ -x "$program" ]] || { echo "measure-wayland-wallpaper: no program at $program" >&2; exit 2; }
for c in sway swaymsg; do
  command -v "$c" >/dev/null || { echo "measure-wayland-wallpaper: $c is missing (Debian package sway)" >&2; exit 2; }
done

base=$(mktemp -d)
chmod 711 "$base"  # nobody passes through to its runtime folders
pid=""; window_pid=""; one_server=""; two_server=""
stop_all() {
  local p
  for p in "$window_pid" "$pid" "$one_server" "$two_server"; do
    [[ -n "$p" ]] && { kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; }
  done
  rm -rf "$base"
}
trap stop_all EXIT
fail() {
  echo "measure-wayland-wallpaper: FAILED: $*" >&2
  for log in "$base"/*/sway.log; do
    [[ -s $log ]] && { echo "--- $log (last lines):" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

# start_sway keeps its runtime folder, configuration and log in $work and
# exports the socket it made: one folder for each sway, and what it exported
# kept for the turns.
sway_of() {  # folder sizes...
  local folder=$1; shift
  work="$base/$folder"
  mkdir -m 711 "$work"
  SWAY_BACKGROUND="" start_sway "$@" || fail "sway ($folder) did not start"
  # SWAY_PID is runuser's; sway is its child.
  local sway
  sway=$(cat /proc/"$SWAY_PID"/task/*/children | awk '{ print $1 }')
  [[ $(cat /proc/"$sway"/comm 2>/dev/null) == sway ]] || fail "no sway process under runuser ($folder)"
  printf '%s %s %s %s %s\n' "$SWAY_PID" "$sway" "$WAYLAND_DISPLAY" "$SWAYSOCK" "$XDG_RUNTIME_DIR" >"$base/$folder.session"
}
sway_of one "$size"
sway_of two "$size" "$size"
work=$base
read -r one_server one_sway one_display one_sock one_runtime <"$base/one.session"
read -r two_server two_sway two_display two_sock two_runtime <"$base/two.session"

# The environment of a client of one of the two sways, in $session_env
# (given to env, so that $! is the program itself), and SWAYSOCK for sway_msg.
session_of() {  # one|two
  if [[ $1 == one ]]; then
    SWAYSOCK=$one_sock
    session_env=(WAYLAND_DISPLAY="$one_display" XDG_RUNTIME_DIR="$one_runtime")
  else
    SWAYSOCK=$two_sock
    session_env=(WAYLAND_DISPLAY="$two_display" XDG_RUNTIME_DIR="$two_runtime")
  fi
}

# One turn: the wallpaper on one of the sways (covered by a full-screen
# window if asked), settled, then "cpu% sway% fps-per-output window-cpu%".
turn() {  # one|two outputs weather covered
  local which=$1 outputs=$2 weather=$3 covered=$4 sway stats="$base/stats"
  [[ $which == one ]] && sway=$one_sway || sway=$two_sway
  session_of "$which"
  rm -f "$stats"
  env "${session_env[@]}" CORVALEN_FRAME_STATS="$stats" "$program" --wallpaper --weather "$weather" --time day \
    2>>"$base/programs.log" &
  pid=$!
  sleep 1.5
  [[ -s "$stats" ]] || fail "no frame statistics from the wallpaper: $(tail -n 3 "$base/programs.log")"
  if [[ $covered == yes ]]; then
    env "${session_env[@]}" "$program" --weather clear --time day 2>>"$base/programs.log" &
    window_pid=$!
    # shellcheck disable=SC2317  # called through wait_for
    fullscreen() { sway_msg "[pid=$window_pid] fullscreen enable" >/dev/null 2>&1; }
    wait_for 10 fullscreen || fail "the window did not go full screen"
    sleep 1
  fi
  local f0 n0 c0 x0 w0=0 f1 n1 c1 x1 w1=0
  f0=$(next_count "$stats"); n0=$(stats_ns "$stats"); c0=$(cpu_ns "$pid"); x0=$(cpu_ns "$sway")
  [[ -n $window_pid ]] && w0=$(cpu_ns "$window_pid")
  sleep "$seconds"
  f1=$(next_count "$stats"); n1=$(stats_ns "$stats"); c1=$(cpu_ns "$pid"); x1=$(cpu_ns "$sway")
  [[ -n $window_pid ]] && w1=$(cpu_ns "$window_pid")
  if [[ -n $window_pid ]]; then
    kill "$window_pid"; wait "$window_pid" 2>/dev/null || true; window_pid=""
  fi
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
  awk -v c=$(( c1 - c0 )) -v x=$(( x1 - x0 )) -v f=$(( f1 - f0 )) -v n=$(( n1 - n0 )) \
    -v w=$(( w1 - w0 )) -v o="$outputs" \
    'BEGIN { printf "%.3f %.3f %.2f %.3f\n", 100 * c / n, 100 * x / n, f * 1e9 / n / o, 100 * w / n }'
}

echo "# sway wallpaper, outputs of $size, $rounds rounds of $seconds s; fps per output"
printf '%-11s | %-19s %7s | %-19s %7s | %-19s %7s %6s | %6s\n' weather \
  "1 output cpu+sway" fps/out "2 outputs cpu+sway" fps/out "covered cpu+sway" fps/out window "2/1"
for weather in rain snow clear armageddon cloudy; do
  : >"$base/turns"
  for _ in $(seq "$rounds"); do
    a=$(turn one 1 "$weather" no)
    b=$(turn two 2 "$weather" no)
    c=$(turn one 1 "$weather" yes)
    echo "$a $b $c" >>"$base/turns"
  done
  # Columns: cpu sway fps window, for A, B and C; a still sky (no frames)
  # prints "-" for 2/1.
  echo "$weather $(medians "$base/turns")" | awk '{
    r = ($4 > 0 || $8 > 0) ? sprintf("%5.2fx", ($6 + $7) / ($2 + $3)) : "    -"
    printf "%-11s | %6.2f + %-10.2f %7.1f | %6.2f + %-10.2f %7.1f | %6.2f + %-10.2f %7.1f %6.2f | %6s\n",
           $1, $2, $3, $4, $6, $7, $8, $10, $11, $12, $13, r }'
done
