#!/usr/bin/env bash
# The sky in a window another program owns must ask for that window's resizes
# before it reads the window's size: the other way round, a resize in between
# is never heard of and the sky keeps the old size. xtrace logs the program's
# requests in the order the server gets them.
#   tests/program/foreign_window_order_test.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/../support/xvfb-session.sh"
program=${1:?usage: foreign_window_order_test.sh PROGRAM}
begin_session "foreign window order test"
start_xvfb 800x600 || fail "Xvfb did not start"

xmessage -geometry 300x200+10+10 "a window of another program" >/dev/null 2>&1 &
owner=$!
decimal=$(timeout 10 xdotool search --sync --name '^xmessage$' | head -n 1) ||
  fail "the other program's window did not appear"
window=$(printf '0x%08x' "$decimal")

# xtrace listens on a display of its own and passes every request on. It
# leaves its socket behind when it ends, so a socket nobody answers on is
# stale: it is removed and the number used again.
socket_answers() {
  python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).connect(sys.argv[1])' "$1" 2>/dev/null
}
traced=""
for n in $(seq 2900 2999); do
  [[ -e /tmp/.X$n-lock ]] && continue
  if [[ -e /tmp/.X11-unix/X$n ]]; then
    socket_answers /tmp/.X11-unix/X$n && continue
    rm -f /tmp/.X11-unix/X$n
  fi
  traced=":$n"
  break
done
[[ -n "$traced" ]] || fail "no free display number for xtrace"
trap 'end_session; rm -f "/tmp/.X11-unix/X${traced#:}"' EXIT
xtrace -n -d "$DISPLAY" -D "$traced" -o "$work/requests" -- \
  env DISPLAY="$traced" "$program" --window-id "$window" >"$work/xtrace.out" 2>&1 &
pid=$!

# The program reads the window's size once it has looked at the window.
for _ in $(seq 300); do
  grep -q "GetGeometry drawable=$window" "$work/requests" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
first_geometry=$(grep -n "GetGeometry drawable=$window" "$work/requests" | head -n 1 | cut -d: -f1)
[[ -n "$first_geometry" ]] ||
  fail "the program never read the window's size: $(tail -n 3 "$work/xtrace.out")"
selected=$(grep -n "ChangeWindowAttributes window=$window .*event-mask=[^}]*StructureNotify" \
  "$work/requests" | head -n 1 | cut -d: -f1)
[[ -n "$selected" ]] || fail "the program never asked for the window's resizes"
(( selected < first_geometry )) ||
  fail "the window's size was read (request line $first_geometry) before its resizes were asked for (line $selected)"
kill "$owner" 2>/dev/null || true
echo "foreign window order test: resizes asked for at line $selected, size read at line $first_geometry"
