# Sourced by the scripts that run the program as the kiosk of a private cage.
#
#   begin_cage_session NAME  makes $work (a temporary folder) and, on exit,
#                            ends the kiosk program and cage and removes
#                            $work; fail MESSAGE then reports
#                            "NAME: FAILED: MESSAGE" with cage's last lines.
#   start_cage [OPTION...] -- PROGRAM [ARG...]
#                            starts cage's headless backend (one output) as
#                            nobody with PROGRAM as its kiosk, sets CAGE_PID,
#                            and exports WAYLAND_DISPLAY (an absolute path)
#                            for clients such as grim. cage starts the kiosk
#                            itself, as nobody, so PROGRAM is first copied
#                            where nobody may run it; its standard error goes
#                            to $work/kiosk/errors, its process id to
#                            $work/kiosk/pid and, once it has ended, its exit
#                            status to $work/kiosk/status.
#   wait_for TIMEOUT CMD...  runs CMD until it succeeds or TIMEOUT seconds pass.
#
# cage refuses to run as root, so it runs as nobody, in a runtime folder of
# nobody's own; the clients (as root) reach its socket by its absolute path.
begin_cage_session() {
  session_name=$1
  work=$(mktemp -d)
  chmod 711 "$work"  # nobody passes through to its folders
  CAGE_PID=""
  trap end_cage_session EXIT
}

end_cage_session() {
  # Under errexit a failed kill (the process already gone) would end the
  # handler before cage is stopped.
  [[ -s "$work/kiosk/pid" ]] && { kill "$(cat "$work/kiosk/pid")" 2>/dev/null || true; }
  if [[ -n "$CAGE_PID" ]]; then
    kill "$CAGE_PID" 2>/dev/null || true
    wait "$CAGE_PID" 2>/dev/null || true
  fi
  rm -rf "$work"
}

fail() {
  echo "$session_name: FAILED: $*" >&2
  [[ -s "$work/cage.log" ]] && { echo "--- cage's log (last lines):" >&2; tail -n 20 "$work/cage.log" >&2; }
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/wait-for.sh"

start_cage() {
  local options=() runtime="$work/runtime" kiosk="$work/kiosk" passed=() name program
  while [[ $# -gt 0 && "$1" != "--" ]]; do options+=("$1"); shift; done
  shift
  mkdir -m 700 "$runtime" "$kiosk"
  chown nobody:nogroup "$runtime" "$kiosk"
  mkdir -m 755 "$work/bin"
  program="$work/bin/$(basename "$1")"
  install -m 755 "$1" "$program"
  shift
  # The kiosk as cage starts it: the program in the background, so that its
  # id and, later, its status can be written down.
  cat >"$work/bin/kiosk" <<EOF
#!/bin/sh
"$program" "\$@" 2>"$kiosk/errors" &
echo \$! >"$kiosk/pid"
wait \$!
echo \$? >"$kiosk/status"
EOF
  chmod 755 "$work/bin/kiosk"
  # What the tests' environment asks of the program reaches it.
  for name in CORVALEN_DRAW ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    if [[ -n "${!name:-}" ]]; then passed+=("$name=${!name}"); fi
  done
  runuser -u nobody -- env -i PATH="$PATH" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
    WLR_HEADLESS_OUTPUTS=1 WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    QT_QPA_PLATFORM=wayland "${passed[@]}" \
    cage "${options[@]}" -- "$work/bin/kiosk" "$@" >"$work/cage.log" 2>&1 &
  CAGE_PID=$!
  # runuser's child is cage; both end together.
  socket_ready() {
    local s
    s=$(find "$runtime" -maxdepth 1 -name 'wayland-*' -type s 2>/dev/null | head -n 1)
    [[ -n "$s" ]] && WAYLAND_DISPLAY=$s
  }
  wait_for 30 socket_ready || return 1
  mkdir -m 700 "$work/client"
  export WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/client"
  unset DISPLAY
}
