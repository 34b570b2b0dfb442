#!/usr/bin/env bash
# Soak test of the running program in every mode, each on an X server of its
# own, for the given total time split between them:
#   window        every command by its key, the About box, resizes through
#                 small, large and zero-height client areas, hiding
#   fullscreen    --fullscreen under openbox: the keys, out of full screen to
#                 be resized and back (F11)
#   root          --root on the root window
#   window-id     --window-id into a window the soak makes and resizes
#   wallpaper     --wallpaper
#   two-monitors  --fullscreen --all-monitors on two RandR monitors (Xvfb
#                 with xrandr --setmonitor), the second resized
# In every mode another window is mapped over the sky and unmapped again (an
# expose), and the sky must show new frames afterwards. The modes without
# keys change weather by starting again with --weather and --time. Prints per
# mode the resident memory at start and end and the frames shown per second
# (summed over the mode's surfaces); fails on a crash, a non-zero status, any
# output on standard error, a sky that stops repainting, or memory that keeps
# growing after warm-up.
#   scripts/soak.sh [seconds] [build-dir]     (CI: 60 s; by hand: 3600)
# SOAK_MODES="root wallpaper" soaks only the modes named.
# SOAK_MEMORY_CHECK=0 skips the memory check, for sanitized builds, whose
# allocator holds freed memory back on purpose.
#
# Allowed growth: after a process's first cycle has shown its weathers at
# every size it will see (the largest image and every disc stamp made once),
# a frame allocates nothing, so memory should stay flat. The allowance of
# 4 MiB over that warm-up peak covers the C library keeping freed pages and
# Qt's caches settling; a leak of even one small allocation per frame (100 a
# second) passes it within minutes of an hour's soak, and one window image
# per size change (8 MiB at 1920 x 1080) passes it at once.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/support/xvfb-session.sh
seconds=${1:-60}
build=${2:-build}
program="$build/app/corvalen"
allowed_kib=4096
[[ -x "$program" ]] || { echo "soak: no program at $program (build first)" >&2; exit 2; }
read -r -a modes <<< "${SOAK_MODES:-window fullscreen root window-id wallpaper two-monitors}"
per_mode=$(( seconds / ${#modes[@]} ))
(( per_mode >= 8 )) || per_mode=8
weathers=(rain snow clear armageddon cloudy)
times=(day night evening)

begin_session soak
helpers=()  # openbox and the soak's own windows on the current server
end_soak() {
  local p
  for p in "${helpers[@]}"; do kill "$p" 2>/dev/null || true; done
  [[ -z "$XVFB_PID" ]] || kill "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
  end_session
}
trap end_soak EXIT

# Polls a command for up to $1 seconds.
wait_for() {
  local deadline=$(( $(date +%s%N) + ${1%.*} * 1000000000 )); shift
  until "$@"; do
    (( $(date +%s%N) < deadline )) || return 1
    sleep 0.05
  done
}

# --- one X server per mode -------------------------------------------------

start_server() {
  rm -f "$work/display"  # the last server's number
  start_xvfb "$1" || fail "$mode: Xvfb did not start"
}

start_openbox() {
  openbox --sm-disable >/dev/null 2>&1 &
  helpers+=($!)
  wait_for 10 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
    fail "$mode: openbox did not take the screen"
}

stop_server() {
  local p
  for p in "${helpers[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  helpers=()
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
}

# A plain window of the soak's own (xev's), shown at the given geometry;
# its id in $made (not printed: a subshell would lose the helper's pid).
make_window() {
  local name=$1 geometry=$2
  xev -name "$name" -geometry "$geometry" >/dev/null 2>&1 &
  helpers+=($!)
  made=$(timeout 10 xdotool search --sync --name "^$name\$" | head -n 1) ||
    fail "$mode: the window $name did not appear"
  # A window manager busy with a loaded machine may take a while to map it.
  wait_for 30 viewable "$made" || fail "$mode: the window $name was not shown"
}

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

# --- the program -----------------------------------------------------------

run_count=0
start_program() {
  run_count=$(( run_count + 1 ))
  stats="$work/frames-$run_count"
  errors="$work/stderr-$run_count"
  run_args="$*"
  still=0
  [[ " $* " == *" --weather clear "* ]] && still=1
  CORVALEN_FRAME_STATS="$stats" "$program" "$@" 2>"$errors" &
  pid=$!
  wait_for 10 test -s "$stats" || fail "$mode: no frame statistics from: corvalen $*"
  first_presented=$(presented); first_ns=$(stat_ns)
  process_peak=0; process_cycles=0
}

field() { sed -n "s/.*$1=\([0-9]*\).*/\1/p" "$stats" 2>/dev/null | grep . || echo 0; }
presented() { field presented; }
stat_ns() { field ns; }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
alive() {
  if ! kill -0 "$pid" 2>/dev/null; then
    local status=0
    wait "$pid" || status=$?
    pid=""
    show_errors
    fail "$mode: the program died (status $status$( (( status > 128 )) && echo ", signal $(kill -l $(( status - 128 )))"))"
  fi
  [[ ! -s "$errors" ]] || { show_errors; fail "$mode: the program wrote to standard error"; }
}
show_errors() { [[ -s "$errors" ]] && sed 's/^/  stderr: /' "$errors" >&2 || true; }

# New frames reach the screen: the count of frames shown goes up within
# two of the statistics' half-second writes.
check_repaints() {
  local before
  # A clear sky makes no frames after its first until something changes what
  # it must show; the tests check its pictures, the soak only that it lives.
  (( still )) && return 0
  before=$(presented)
  wait_for 3 bash -c "(( \$(sed -n 's/.*presented=\([0-9]*\).*/\1/p' '$stats') > $before ))" ||
    fail "$mode: the sky stopped repainting after $1 (frames $before -> $(presented); corvalen $run_args)"
}

# After each cycle: the memory against the process's warm-up peak.
sample_memory() {
  local rss
  rss=$(rss_kib)
  process_cycles=$(( process_cycles + 1 ))
  [[ -n "$mode_rss_start" ]] || mode_rss_start=$rss
  mode_rss_end=$rss
  if (( process_cycles == 1 )); then
    process_peak=$rss
  elif [[ "${SOAK_MEMORY_CHECK:-1}" != 0 ]] && (( rss > process_peak + allowed_kib )); then
    fail "$mode: resident memory grew from ${process_peak} KiB after warm-up to ${rss} KiB"
  fi
}

# Ends the program ($1: how) and adds its frames to the mode's.
stop_program() {
  local how=$1 ns status=0
  ns=$(stat_ns)
  wait_for 3 bash -c "[[ \$(sed -n 's/.*ns=\([0-9]*\).*/\1/p' '$stats') != $ns ]]" || true
  mode_presented=$(( mode_presented + $(presented) - first_presented ))
  mode_ns=$(( mode_ns + $(stat_ns) - first_ns ))
  if [[ "$how" == key ]]; then
    focus; key ctrl+x
  else
    kill -TERM "$pid"
  fi
  wait_for 10 bash -c "! kill -0 $pid 2>/dev/null" || fail "$mode: the program did not end ($how)"
  wait "$pid" || status=$?
  pid=""
  (( status == 0 )) || { show_errors; fail "$mode: the program ended with status $status"; }
  [[ ! -s "$errors" ]] || { show_errors; fail "$mode: the program wrote to standard error"; }
}

# --- what each mode does in one cycle ----------------------------------------

window=""
focus() { xdotool windowfocus --sync "$window" 2>/dev/null || true; }
key() { xdotool key --clearmodifiers "$1"; }
client_size() { xdotool windowsize --sync "$window" "$1" $(( $2 + bar )) 2>/dev/null || true; }

weather_keys() {
  local k
  focus
  for k in ctrl+r ctrl+s ctrl+l ctrl+a ctrl+c ctrl+d ctrl+n ctrl+e; do key "$k"; sleep 0.05; done
}

# Another window over the sky, then gone again: the sky must repaint.
expose() {
  xdotool windowmap --sync "$cover"
  xdotool windowunmap --sync "$cover"
  alive
  check_repaints "an expose"
}

window_cycle() {
  weather_keys
  key F1
  timeout 5 xdotool search --sync --onlyvisible --name '^About Corvalen$' >/dev/null ||
    fail "$mode: the About box did not open"
  key Return
  focus
  local size k
  for size in 50x10 1x1 1900x1000 640x0 209x0 1280x720 333x77; do
    client_size "${size%x*}" "${size#*x}"
    for k in ctrl+c ctrl+s ctrl+e; do key "$k"; sleep 0.1; done
  done
  client_size 209 200
  xdotool windowunmap --sync "$window"
  xdotool windowmap --sync "$window"
  alive
  check_repaints "hiding and showing"
  expose
}

fullscreen_cycle() {
  weather_keys
  expose
  focus; key F11  # out of full screen, resized, and back
  local size
  for size in 640x480 1x1 1900x1000; do
    xdotool windowsize --sync "$window" "${size%x*}" "${size#*x}" 2>/dev/null || true
    sleep 0.1
  done
  focus; key F11
  alive
  check_repaints "leaving and entering full screen"
}

window_id_cycle() {
  local size
  for size in 640x480 1x1 1280x720 300x0 209x200; do
    xdotool windowsize --sync "$host" "${size%x*}" "${size#*x}" 2>/dev/null || true
    sleep 0.1
  done
  xdotool windowsize --sync "$host" 640 480
  xdotool windowunmap --sync "$host"
  xdotool windowmap --sync "$host"
  alive
  check_repaints "its window was resized, hidden and shown"
  expose
}

monitors() {
  xrandr --delmonitor right >/dev/null 2>&1 || true
  xrandr --setmonitor right "$1" none >/dev/null || fail "$mode: xrandr could not set a monitor"
}

two_monitors_cycle() {
  weather_keys
  monitors 1280/338x720/190+1920+0
  sleep 0.2
  monitors 1920/508x1080/286+1920+0
  alive
  check_repaints "a monitor was resized"
  expose
}

# --- the modes ---------------------------------------------------------------

# Cycles until the deadline, at least twice (a warm-up and a checked cycle).
cycles_until() {
  local deadline=$1 cycle=$2
  while (( SECONDS < deadline || process_cycles < 2 )); do
    "$cycle"
    alive
    sample_memory
  done
}

# One process per weather, each for its share of the mode's time.
restarted() {
  local cycle=$1; shift
  local runs=$(( per_mode / 5 < 5 ? (per_mode / 5 > 2 ? per_mode / 5 : 2) : 5 ))
  local r
  for (( r = 0; r < runs; r++ )); do
    start_program "$@" --weather "${weathers[r % 5]}" --time "${times[r % 3]}"
    cycles_until $(( SECONDS + per_mode / runs )) "$cycle"
    stop_program term
  done
}

soak_mode() {
  case "$mode" in
  window)
    start_server 1920x1080
    make_window soak-cover 400x300+0+0; cover=$made; xdotool windowunmap --sync "$cover"
    start_program
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Corvalen$' | head -n 1) ||
      fail "$mode: no window titled Corvalen"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    bar=$(( HEIGHT - 200 ))
    cycles_until $(( SECONDS + per_mode )) window_cycle
    stop_program key
    ;;
  fullscreen)
    start_server 1280x720
    start_openbox
    make_window soak-cover 400x300+100+100; cover=$made; xdotool windowunmap --sync "$cover"
    start_program --fullscreen
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Corvalen$' | head -n 1) ||
      fail "$mode: no window titled Corvalen"
    cycles_until $(( SECONDS + per_mode )) fullscreen_cycle
    stop_program key
    ;;
  root)
    start_server 1280x720
    make_window soak-cover 400x300+100+100; cover=$made; xdotool windowunmap --sync "$cover"
    restarted expose --root
    ;;
  window-id)
    start_server 1920x1080
    make_window soak-cover 200x150+50+50; cover=$made; xdotool windowunmap --sync "$cover"
    make_window soak-host 640x480+0+0; host=$made
    restarted window_id_cycle --window-id "$host"
    ;;
  wallpaper)
    start_server 1280x720
    make_window soak-cover 400x300+100+100; cover=$made; xdotool windowunmap --sync "$cover"
    restarted expose --wallpaper
    ;;
  two-monitors)
    start_server 3840x1080
    xrandr --setmonitor left 1920/508x1080/286+0+0 screen >/dev/null ||
      fail "$mode: xrandr could not set a monitor"
    monitors 1920/508x1080/286+1920+0
    start_openbox
    make_window soak-cover 400x300+1800+100; cover=$made; xdotool windowunmap --sync "$cover"
    start_program --fullscreen --all-monitors
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Corvalen$' | head -n 1) ||
      fail "$mode: no window titled Corvalen"
    cycles_until $(( SECONDS + per_mode )) two_monitors_cycle
    stop_program key
    ;;
  esac
  stop_server
}

start=$SECONDS
for mode in "${modes[@]}"; do
  mode_rss_start=""; mode_rss_end=""; mode_presented=0; mode_ns=0
  mode_start=$SECONDS
  soak_mode
  # Printed at once, so a later mode's failure leaves these figures too.
  fps=$(awk -v p="$mode_presented" -v ns="$mode_ns" 'BEGIN { printf "%.1f", (ns > 0 ? p * 1e9 / ns : 0) }')
  line=("$(printf '  %-13s %4d s  resident memory %6d KiB at start, %6d KiB at the end; %6s frames shown a second' \
    "$mode" $(( SECONDS - mode_start )) "$mode_rss_start" "$mode_rss_end" "$fps")")
  echo "${line[0]}"
done
echo "soak: $(( SECONDS - start )) s in ${#modes[@]} modes, no crash, no error, repainting throughout"
