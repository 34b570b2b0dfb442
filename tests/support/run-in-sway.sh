#!/usr/bin/env bash
# Runs a test program under a private headless sway (sway-session.sh), with
# WAYLAND_DISPLAY, SWAYSOCK and QT_QPA_PLATFORM=wayland set for it, and ends
# with the program's status.
#   tests/support/run-in-sway.sh WxH [WxH...] -- PROGRAM [ARGS...]
set -euo pipefail
source "$(dirname "$0")/sway-session.sh"
sizes=()
while [[ $# -gt 0 && "$1" != "--" ]]; do sizes+=("$1"); shift; done
[[ $# -gt 1 && ${#sizes[@]} -gt 0 ]] || { echo "usage: run-in-sway.sh WxH... -- PROGRAM [ARGS...]" >&2; exit 2; }
shift
begin_sway_session "$(basename "$1")"
start_sway "${sizes[@]}" || fail "sway did not start"
"$@" &
pid=$!
status=0
wait "$pid" || status=$?
pid=""
exit "$status"
