#!/usr/bin/env bash
# Soak test of the running program on its own Xvfb: cycles every command by
# its key, opens and closes the About box, resizes the window through small,
# large and zero-height client areas, hides and shows it, and samples the
# resident memory. Fails on a crash, a window that stops repainting, or
# memory that keeps growing after warm-up.
#   scripts/soak.sh [seconds] [build-dir]     (CI: 60 s; by hand: 3600)
# SOAK_MEMORY_CHECK=0 skips the memory check, for sanitized builds, whose
# allocator holds freed memory back on purpose.
#
# Allowed growth: after the warm-up cycles have shown every weather at every
# size (the largest image and every disc stamp made once), a frame allocates
# nothing, so memory should stay flat. The allowance of 4 MiB over the
# warm-up peak covers the C library keeping freed pages and Qt's caches
# settling; a leak of even one small allocation per frame (100 a second)
# passes it within minutes, and one image per size change within a cycle.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/support/xvfb-session.sh
seconds=${1:-60}
build=${2:-build}
program="$build/app/corvalen"
allowed_kib=4096
[[ -x "$program" ]] || { echo "soak: no program at $program (build first)" >&2; exit 2; }

begin_session soak

start_xvfb 1920x1080 || fail "Xvfb did not start"

CORVALEN_FRAME_STATS="$work/frames" "$program" &
pid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Corvalen$' | head -n 1) ||
  fail "no window titled Corvalen"
eval "$(xdotool getwindowgeometry --shell "$window")"
bar=$(( HEIGHT - 200 ))

alive() { kill -0 "$pid" 2>/dev/null || fail "the program died"; }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
frames() { sed -n 's/.*presented=\([0-9]*\).*/\1/p' "$work/frames" 2>/dev/null | grep . || echo 0; }
focus() { xdotool windowfocus --sync "$window" 2>/dev/null || true; }
key() { xdotool key --clearmodifiers "$1"; }
client_size() { xdotool windowsize --sync "$window" "$1" $(( $2 + bar )) 2>/dev/null || true; }

# The window must show new frames within a second at its designed size.
check_repaints() {
  client_size 209 200
  local before after
  before=$(frames)
  sleep 1.2  # the stats file is written twice a second
  after=$(frames)
  (( after > before )) || fail "the window stopped repainting (frames $before -> $after)"
}

cycle() {
  focus
  for k in ctrl+r ctrl+s ctrl+l ctrl+a ctrl+c ctrl+d ctrl+n ctrl+e; do key "$k"; sleep 0.05; done
  key F1
  timeout 5 xdotool search --sync --onlyvisible --name '^About Corvalen$' >/dev/null ||
    fail "the About box did not open"
  key Return
  sleep 0.2; focus
  for size in 50x10 1x1 1900x1000 640x0 209x0 1280x720 333x77; do
    client_size "${size%x*}" "${size#*x}"
    for k in ctrl+c ctrl+s ctrl+e; do key "$k"; sleep 0.1; done
  done
  xdotool windowunmap --sync "$window"; sleep 0.3
  xdotool windowmap --sync "$window"; sleep 0.2
  focus
  alive
  check_repaints
}

start=$SECONDS
warmup_cycles=2
cycles=0; peak=0; first_rss=$(rss_kib); last_peak=0
while (( SECONDS - start < seconds || cycles < warmup_cycles + 1 )); do
  cycle
  cycles=$(( cycles + 1 ))
  rss=$(rss_kib)
  if (( cycles <= warmup_cycles )); then
    (( rss > peak )) && peak=$rss
  else
    last_peak=$rss
    if [[ "${SOAK_MEMORY_CHECK:-1}" != 0 ]] && (( rss > peak + allowed_kib )); then
      fail "resident memory grew from ${peak} KiB after warm-up to ${rss} KiB"
    fi
  fi
done

shown=$(frames)
focus
key ctrl+x
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then fail "Ctrl+X did not end the program"; fi
status=0; wait "$pid" || status=$?
pid=""
(( status == 0 )) || fail "the program ended with status $status"
echo "soak: $(( SECONDS - start )) s, $cycles cycles, resident memory ${first_rss} KiB at start," \
     "${peak} KiB after warm-up, ${last_peak} KiB at the end; $shown frames shown;" \
     "no crash, repainting throughout"
