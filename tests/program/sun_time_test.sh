#!/usr/bin/env bash
# --time sun in the running program: on a private Xvfb, the root window's
# clear sky turns from day to evening when the sun crosses 3 degrees (the
# sun's clock started just before that moment with --at), each picture
# exactly corvalen-frame's; and every bad --location, --at, --shuffle, and a
# time zone without a place, refused in one line with status 2.
#   tests/program/sun_time_test.sh PROGRAM CORVALEN-FRAME
set -euo pipefail
source "$(dirname "$0")/../support/xvfb-session.sh"
program=${1:?usage: sun_time_test.sh PROGRAM CORVALEN-FRAME}
frame=${2:?usage: sun_time_test.sh PROGRAM CORVALEN-FRAME}
begin_session "sun time test"

# Refused before any display is opened: one line, status 2.
refused() {
  local want=$1 status=0
  shift
  "$@" >"$work/out" 2>"$work/err" || status=$?
  [[ $status == 2 ]] || fail "'${*:2}' exited with $status, not 2"
  [[ ! -s "$work/out" ]] || fail "'${*:2}' printed on standard output"
  [[ $(wc -l <"$work/err") == 1 ]] || fail "'${*:2}' said more than one line: $(cat "$work/err")"
  grep -qF -- "$want" "$work/err" || fail "'${*:2}' said '$(cat "$work/err")', not '$want'"
}
for bad in "" "48.86" "48.86,2.35,1" "north,east" "91,0" "-90.5,0" "0,180.5" "0,-181" "1e1,2"; do
  refused "--location '$bad'" "$program" --root --time sun --location "$bad"
done
for bad in "" "now" "2026-06-21" "2026-06-21T19:30:00" "2026-02-29T12:00:00Z" \
  "2026-06-21T25:00:00Z" "2026-06-21T19:30:00+25:00" "1899-12-31T12:00:00Z"; do
  refused "--at '$bad'" "$program" --root --time sun --location 1,2 --at "$bad"
done
for bad in "" "0" "1441" "-1" "2.5" "ten"; do
  refused "--shuffle '$bad'" "$program" --wallpaper --shuffle "$bad"
done
refused "--location goes with --time sun" "$program" --location 1,2
refused "--at goes with --time sun" "$program" --time night --at 2026-06-21T19:30:00Z
refused "the time zone 'UTC' has none" env TZ=UTC "$program" --wallpaper --time sun
refused "the time zone 'Etc/UTC' has none" env TZ=:Etc/UTC "$program" --time sun

start_xvfb 320x200 || fail "Xvfb did not start"

# Waits up to 60 s for the screen to show exactly corvalen-frame's clear
# sky at the time of day given.
wait_picture() {
  local time=$1 _ differing=""
  "$frame" --weather clear --time "$time" --size 320x200 --png "$work/expected-$time.png"
  for _ in $(seq 120); do
    import -window root "$work/shown.png" 2>/dev/null || true
    differing=$(compare -metric AE "$work/shown.png" "$work/expected-$time.png" null: 2>&1 || true)
    [[ "$differing" == "0" ]] && return 0
    sleep 0.5
  done
  fail "the screen differs from corvalen-frame's $time picture in $differing pixels"
}

# Paris, 21 June 2026: the sun sinks below 3 degrees at 19:29:09 UTC (PyEphem),
# 14 seconds after the clock's start.
"$program" --root --weather clear --time sun --location 48.8566,2.3522 \
  --at 2026-06-21T21:28:55+02:00 2>"$work/errors" &
pid=$!
wait_picture day
wait_picture evening
kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/errors")"
kill "$pid"
status=0
wait "$pid" || status=$?
pid=""
[[ $status == 0 ]] || fail "SIGTERM gave status $status"
[[ ! -s "$work/errors" ]] || fail "the program said: $(cat "$work/errors")"
echo "sun time test: passed"
