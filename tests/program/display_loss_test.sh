#!/usr/bin/env bash
# A display that freezes or dies under the program, in every mode: on an
# Xvfb of the test's own (the window, full screen, --root, --window-id,
# --wallpaper, --all-monitors) and on a headless sway (the window, full
# screen, --wallpaper).
#
# - The server stopped (SIGSTOP) for a few seconds: the program neither
#   spins (its CPU time meanwhile is well below a busy loop's) nor grows (its
#   resident memory), and once the server goes on (SIGCONT) frames reach the
#   screen again.
# - The server killed: the program ends with status 1 and one line on
#   stderr, soon (the time it took is printed).
# - A surface the program cannot have (a 16384 x 16384 root window, or the
#   window under a limit of its address space): one line and status 1, or
#   the sky drawn; never a death by a signal.
# Under the sanitizers (CORVALEN_TEST_SANITIZED set), whose runtime reserves
# terabytes of address space and holds freed memory back, memory is not
# measured and the address space not limited.
#   tests/program/display_loss_test.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/../support/sway-session.sh"
program=${1:?usage: display_loss_test.sh PROGRAM}
begin_sway_session "display loss test"
XVFB_PID=""
end_all() {
  [[ -n "$XVFB_PID" ]] && { kill "$XVFB_PID" 2>/dev/null || true; }
  end_sway_session
}
trap end_all EXIT

# How long the server is kept stopped, and what the program may use of a
# core meanwhile: a busy loop takes all of it; waiting for the server, the
# program takes a few per cent at most.
stop_seconds=4
most_cpu_percent=25
# What its resident memory may gain while the server is stopped.
most_growth_kb=16384

on_xvfb() {
  local size=$1
  Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  XVFB_PID=$!
  # Killed on purpose: bash need not report it.
  disown "$XVFB_PID"
  local _
  for _ in $(seq 300); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  [[ -s "$work/display" ]] || return 1
  export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"
  unset WAYLAND_DISPLAY
  server_pid=$XVFB_PID
}

on_sway() {
  SWAY_BACKGROUND="" start_sway 1024x768 || return 1
  # runuser's child is sway itself.
  server_pid=$(cat "/proc/$SWAY_PID/task/$SWAY_PID/children" | awk '{print $1}')
  [[ -n "$server_pid" ]]
}

end_server() {
  if [[ -n "$XVFB_PID" ]]; then
    kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
  if [[ -n "$SWAY_PID" ]]; then
    kill "$SWAY_PID" 2>/dev/null || true
    wait "$SWAY_PID" 2>/dev/null || true
    SWAY_PID=""
  fi
  rm -rf "$work/runtime" "$work/client" "$work/display"
}

# A field of the program's frame statistics ("presented"), or -1.
stat_of() {
  sed -n "s/.*\b$1=\([0-9]*\).*/\1/p" "$work/stats" 2>/dev/null | grep . || echo -1
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
running() { kill -0 "$pid" 2>/dev/null && [[ "$(awk '{print $3}' "/proc/$pid/stat")" != Z ]]; }
presented_more_than() { (( $(stat_of presented) > $1 )); }
ended() { ! kill -0 "$pid" 2>/dev/null || [[ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" == Z ]]; }

start() {
  CORVALEN_FRAME_STATS="$work/stats" "$program" "$@" 2>"$work/errors" &
  pid=$!
}

# One row: a server and the program's arguments. "ROOT" stands for the
# root window's id (a window the program does not own).
freeze_and_kill() {
  local what=$1 server=$2
  shift 2
  $server || fail "$what: the display server did not start"
  local args=() a
  for a in "$@"; do
    [[ "$a" == ROOT ]] && a=$(xwininfo -root | awk '/Window id:/ {print $4}')
    args+=("$a")
  done
  rm -f "$work/stats"
  start "${args[@]}"
  wait_for 60 presented_more_than 20 ||
    fail "$what: no frames reached the screen: $(cat "$work/errors")"

  # Stopped: the program waits without spinning or growing.
  local hz cpu0 cpu1 rss0 rss1 percent
  hz=$(getconf CLK_TCK)
  rss0=$(rss_kb)
  cpu0=$(cpu_ticks)
  kill -STOP "$server_pid"
  sleep "$stop_seconds"  # the freeze itself, not a wait for something
  cpu1=$(cpu_ticks)
  rss1=$(rss_kb)
  local before_go=$(( $(stat_of presented) ))
  local go_ns
  go_ns=$(date +%s%N)
  kill -CONT "$server_pid"
  # runuser stops itself when sway does, and stays so until told.
  [[ -n "$SWAY_PID" ]] && kill -CONT "$SWAY_PID"
  percent=$(( (cpu1 - cpu0) * 100 * 100 / hz / stop_seconds ))  # hundredths of a per cent
  running || fail "$what: the program ended while the server was stopped: $(cat "$work/errors")"
  (( percent < most_cpu_percent * 100 )) ||
    fail "$what: the program used $(( percent / 100 )) % of a core while the server was stopped"
  [[ -n "${CORVALEN_TEST_SANITIZED:-}" ]] || (( rss1 - rss0 < most_growth_kb )) ||
    fail "$what: resident memory grew from $rss0 kB to $rss1 kB while the server was stopped"
  wait_for 30 presented_more_than $(( before_go + 5 )) ||
    fail "$what: no frames reached the screen after the server went on: $(cat "$work/errors")"
  local back_ms=$(( ($(date +%s%N) - go_ns) / 1000000 ))

  # Killed: the program ends in one line with status 1.
  local kill_ns status=0 lines
  kill_ns=$(date +%s%N)
  kill -KILL "$server_pid"
  wait_for 10 ended || fail "$what: the program still runs 10 s after its display died"
  local end_ms=$(( ($(date +%s%N) - kill_ns) / 1000000 ))
  wait "$pid" || status=$?
  pid=""
  [[ $status -eq 1 ]] || fail "$what: ended with status $status, not 1: $(cat "$work/errors")"
  # One message; Qt's Wayland client may report the broken connection from
  # two of its threads at once (seen under the sanitizers' timing), the
  # same line twice.
  lines=$(sort -u "$work/errors" | wc -l)
  [[ $lines -eq 1 ]] || fail "$what: wrote $lines different lines, not one: $(cat "$work/errors")"
  printf '%s: stopped %d s: %d.%02d %% of a core, RSS %d -> %d kB, frames again within %d ms;' \
    "$what" "$stop_seconds" $(( percent / 100 )) $(( percent % 100 )) "$rss0" "$rss1" "$back_ms"
  printf ' killed: ended in %d ms, status 1: %s\n' "$end_ms" "$(cat "$work/errors")"
  end_server
}

# A surface too large to have: an honest refusal or the sky, never a crash.
too_large() {
  local what=$1 server=$2 size=$3 limit_kb=$4
  shift 4
  if [[ $limit_kb != none && -n "${CORVALEN_TEST_SANITIZED:-}" ]]; then
    echo "$what: skipped under the sanitizers"
    return
  fi
  if [[ $server == xvfb ]]; then
    on_xvfb "$size" || { echo "$what: skipped, Xvfb cannot make a $size screen here"; end_server; return; }
  fi
  rm -f "$work/stats"
  if [[ $limit_kb == none ]]; then
    start "$@"
  else
    ( ulimit -v "$limit_kb"; exec env CORVALEN_FRAME_STATS="$work/stats" "$program" "$@" ) \
      2>"$work/errors" &
    pid=$!
  fi
  settled() { ended || presented_more_than 0; }
  wait_for 120 settled || fail "$what: neither ended nor drew a frame in 120 s"
  if ended; then
    local status=0 lines
    wait "$pid" || status=$?
    pid=""
    (( status < 128 )) || fail "$what: died by signal $(( status - 128 )): $(cat "$work/errors")"
    [[ $status -eq 1 ]] || fail "$what: ended with status $status, not 1: $(cat "$work/errors")"
    lines=$(wc -l <"$work/errors")
    [[ $lines -eq 1 ]] || fail "$what: wrote $lines lines, not one: $(cat "$work/errors")"
    echo "$what: refused in one line, status 1: $(cat "$work/errors")"
  else
    echo "$what: the sky drawn ($(stat_of presented) frames shown)"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
  fi
  end_server
}

# What, the server, the program's arguments.
freeze_and_kill "X11 window" "on_xvfb 1024x768" --weather rain
freeze_and_kill "X11 full screen" "on_xvfb 1024x768" --fullscreen --weather rain
freeze_and_kill "--root" "on_xvfb 1024x768" --root --weather rain
freeze_and_kill "--window-id" "on_xvfb 1024x768" --window-id ROOT --weather rain
freeze_and_kill "X11 --wallpaper" "on_xvfb 1024x768" --wallpaper --weather rain
freeze_and_kill "--all-monitors" "on_xvfb 1024x768" --fullscreen --all-monitors --weather rain
freeze_and_kill "Wayland window" on_sway --weather rain
freeze_and_kill "Wayland full screen" on_sway --fullscreen --weather rain
freeze_and_kill "Wayland --wallpaper" on_sway --wallpaper --weather rain

too_large "--root on a 16384x16384 screen" xvfb 16384x16384 none --root --weather rain
too_large "--root on a 16384x16384 screen in 768 MiB of address space" xvfb 16384x16384 786432 \
  --root --weather rain
too_large "full screen on a 16384x16384 screen in 768 MiB of address space" xvfb 16384x16384 786432 \
  --fullscreen --weather rain
echo "display loss test: every mode waited through a stopped server and ended in one line when it died"
