# Sourced (through kwin-session.sh and mutter-session.sh) by the scripts that
# run the program under a desktop's own Wayland compositor, started headless
# by the test on a session bus of its own.
#
#   begin_desktop_session NAME  makes $work (a temporary folder), points HOME
#                               and the XDG folders into it (the compositors
#                               write their settings there) and, on exit, ends
#                               the program in $pid and every process given to
#                               `started` (the last first) and removes $work;
#                               fail MESSAGE then reports
#                               "NAME: FAILED: MESSAGE" with the end of
#                               $session_log, the compositor's log.
#   started PID                 ends PID with the session.
#   start_session_bus           starts a session bus in $work and exports its
#                               address.
#   $pid2                       a second program's process, also ended on exit.
#   wait_for TIMEOUT CMD...     runs CMD until it succeeds or TIMEOUT seconds
#                               pass.
#   start_program TAG ARGS...   starts $program with ARGS, its stderr in
#                               $work/TAG.errors, and sets $pid.
#   end_program                 sends SIGTERM to $pid and sets $status to how
#                               it ended.
#   expect_running TAG WHAT     fails unless $pid still runs and has written
#                               nothing on stderr.
#   differing_pixels A B        how many pixels of picture A differ from B
#                               (0 only when both have the same size), and
#                               pixels_differing A B the same for a message.
#
# The helpers run on Debian's own python3, which has python3-dbus and
# python3-gi (another python3 first on PATH may not).
system_python=/usr/bin/python3
support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

begin_desktop_session() {
  session_name=$1
  work=$(mktemp -d)
  session_pids=()
  session_log=""
  pid=""
  pid2=""
  trap end_desktop_session EXIT
  # Ended from outside (a time-out), bash would skip the EXIT trap and leave
  # the compositor running.
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  export XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # Nothing of the desktop the test runs in.
  unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER XDG_CURRENT_DESKTOP
  unset XDG_SESSION_TYPE
  # dconf would start a service of its own on the bus for every write.
  export GSETTINGS_BACKEND=memory
}

end_desktop_session() {
  local i p
  # Under errexit a failed kill (the process already gone) would end the
  # handler before the compositor is stopped.
  for p in "$pid" "$pid2"; do
    [[ -n "$p" ]] && { kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; }
  done
  for (( i = ${#session_pids[@]} - 1; i >= 0; i-- )); do
    kill "${session_pids[i]}" 2>/dev/null || true
    wait "${session_pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}

started() { session_pids+=("$1"); }

fail() {
  echo "$session_name: FAILED: $*" >&2
  if [[ -n "$session_log" && -s "$session_log" ]]; then
    echo "--- the compositor's log (last lines):" >&2
    tail -n 20 "$session_log" >&2
  fi
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/wait-for.sh"

start_session_bus() {
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" \
    >"$work/bus.log" 2>&1 &
  started $!
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
  bus_answers() { dbus-send --session --dest=org.freedesktop.DBus / org.freedesktop.DBus.Peer.Ping 2>/dev/null; }
  wait_for 30 bus_answers
}

# Whether NAME has an owner on the session bus.
bus_name_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

start_program() {
  local tag=$1
  shift
  "$program" "$@" 2>"$work/$tag.errors" &
  pid=$!
}

end_program() {
  kill "$pid"
  status=0
  wait "$pid" || status=$?
  pid=""
}

expect_running() {
  local tag=$1 what=$2
  kill -0 "$pid" 2>/dev/null || fail "$what: the program ended: $(cat "$work/$tag.errors")"
  [[ ! -s "$work/$tag.errors" ]] || fail "$what: the program wrote errors: $(cat "$work/$tag.errors")"
}

differing_pixels() {
  local a b
  # compare looks for a smaller picture inside a larger one and counts only
  # where it fits best, so pictures of different sizes could match.
  a=$(identify -format %wx%h "$1" 2>/dev/null) || { echo "no picture $1"; return; }
  b=$(identify -format %wx%h "$2" 2>/dev/null) || { echo "no picture $2"; return; }
  [[ "$a" == "$b" ]] || { echo "all of $a (against $b)"; return; }
  compare -metric AE "$1" "$2" null: 2>&1 || true
}

# The same, said for a message: "N pixels differ".
pixels_differing() {
  echo "$(differing_pixels "$1" "$2") pixels differ"
}
