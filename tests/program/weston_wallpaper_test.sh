#!/usr/bin/env bash
# On a compositor without the layer shell (weston's headless backend),
# `corvalen --wallpaper` says what is missing in one line and exits with
# status 1 at once, while the window runs there with nothing on stderr.
#   tests/program/weston_wallpaper_test.sh PROGRAM
set -euo pipefail
program=${1:?usage: weston_wallpaper_test.sh PROGRAM}
work=$(mktemp -d)
chmod 700 "$work"
weston_pid=""
pid=""
finish() {
  local p
  for p in "$pid" "$weston_pid"; do
    [[ -n "$p" ]] && { kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; }
  done
  rm -rf "$work"
}
trap finish EXIT
fail() { echo "weston wallpaper test: FAILED: $*" >&2; exit 1; }

export XDG_RUNTIME_DIR="$work"
weston --backend=headless-backend.so --use-pixman --width=800 --height=600 \
  --socket=corvalen-weston --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [[ -S "$work/corvalen-weston" ]] && break; sleep 0.1; done
[[ -S "$work/corvalen-weston" ]] || fail "weston did not start: $(tail -n 3 "$work/weston.log")"
export WAYLAND_DISPLAY=corvalen-weston QT_QPA_PLATFORM=wayland
unset DISPLAY

status=0
timeout 20 "$program" --wallpaper --weather clear --time night 2>"$work/errors" || status=$?
[[ $status -eq 1 ]] || fail "--wallpaper ended with status $status, not 1"
lines=$(wc -l <"$work/errors")
[[ $lines -eq 1 ]] || fail "--wallpaper wrote $lines lines, not one: $(cat "$work/errors")"
grep -q "layer shell" "$work/errors" || fail "the line does not name the layer shell: $(cat "$work/errors")"
echo "refused: $(cat "$work/errors")"

# The window itself runs there.
"$program" --weather rain --time day 2>"$work/window-errors" &
pid=$!
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the window ended: $(cat "$work/window-errors")"
[[ ! -s "$work/window-errors" ]] || fail "the window wrote errors: $(cat "$work/window-errors")"
echo "weston wallpaper test: refused in one line, status 1; the window runs"
