#!/usr/bin/env bash
# The real mate-screensaver, set to the one theme screensavers-corvalen, runs
# what the install rules put in place and shows our sky when activated, then
# ends the program when deactivated. It runs on its own Xvfb and its own
# session bus, with its settings in a keyfile of the test's own.
#   tests/mate_screensaver_test.sh BUILD-DIR
#
# mate-screensaver runs programs only from a few fixed folders of the system
# (/usr/libexec/xscreensaver among them on Debian), so the test installs
# into a DESTDIR under /usr and runs the daemon in a private mount namespace
# where that folder holds only the install's link, the system's themes are
# hidden (the install's theme is found through XDG_DATA_DIRS), and /usr/bin
# shows the install's programs over the system's. Nothing outside the test
# changes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/xvfb-session.sh"
hack=/usr/libexec/xscreensaver/corvalen
themes=/usr/share/applications/screensavers
timeout=30

if [[ "${CORVALEN_MATE_NAMESPACE:-}" != 1 ]]; then
  build=$(cd "${1:?usage: mate_screensaver_test.sh BUILD-DIR}" && pwd)
  begin_session "mate-screensaver test"
  DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
  if ((EUID == 0)); then
    namespace=(unshare --mount --propagation private)
  else
    namespace=(unshare --user --map-root-user --mount --propagation private)
  fi
  "${namespace[@]}" true 2>"$work/unshare.log" ||
    fail "cannot make a private mount namespace: $(head -n 1 "$work/unshare.log")"
  CORVALEN_MATE_NAMESPACE=1 "${namespace[@]}" bash "$0" "$work/root"
  exit
fi

# In the namespace: the daemon's folders as the install leaves them.
root=$1
begin_session "mate-screensaver test"
saver_pid="" bus_pid=""
stop_all() {
  [[ -n "$saver_pid" ]] && kill "$saver_pid" 2>/dev/null
  [[ -n "$bus_pid" ]] && kill "$bus_pid" 2>/dev/null
  end_session
}
trap stop_all EXIT
for dir in "${hack%/*}" "$themes"; do
  [[ -d "$dir" ]] || fail "$dir is missing (scripts/install-deps.sh --tests installs mate-screensaver and xscreensaver)"
  mount -t tmpfs -o mode=755 corvalen-test "$dir"
done
[[ -d "$root${hack%/*}" ]] && cp -a "$root${hack%/*}/." "${hack%/*}/"
mount -t overlay corvalen-test -o "lowerdir=$root/usr/bin:/usr/bin" /usr/bin

# Which sky a screenshot shows: day, evening or night (black with its moon),
# each filling at least 30 % of the screen; nothing for anything else.
sky_in() {
  convert "$1" -depth 8 -format %c histogram:info:- | awk '
    { n = $1 + 0; total += n
      for (i = 2; i <= NF; i++) if ($i ~ /^#/) { share[toupper(substr($i, 1, 7))] += n; break } }
    END {
      if (share["#00FFFF"] >= 0.3 * total) print "day"
      else if (share["#FF8000"] >= 0.3 * total) print "evening"
      else if (share["#000000"] >= 0.3 * total && share["#FFFF80"] >= 500) print "night"
    }'
}
# The colours that cover most of a screenshot, for a failure's message.
colours_in() {
  convert "$1" -depth 8 -format %c histogram:info:- | sort -rn | head -n 3 | awk '{printf "%s%s %s", sep, $1, $3; sep = ", "}'
}

start_xvfb 640x480 || fail "Xvfb did not start"
{ read -r address && read -r bus_pid; } < <(dbus-daemon --session --fork --nopidfile \
  --print-address=1 --print-pid=1) || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$address
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_DATA_DIRS="$root/usr/share:/usr/share"
export XDG_CURRENT_DESKTOP=MATE GSETTINGS_BACKEND=keyfile
unset SESSION_MANAGER
mkdir -p "$HOME" "$XDG_CONFIG_HOME/glib-2.0/settings"
cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<'EOF'
[org/mate/screensaver]
mode='single'
themes=['screensavers-corvalen']
lock-enabled=false
idle-activation-enabled=false
EOF
[[ "$(gsettings get org.mate.screensaver themes)" == "['screensavers-corvalen']" ]] ||
  fail "mate-screensaver's settings do not name the theme: $(gsettings get org.mate.screensaver themes)"

import -window root "$work/before.png"
[[ -z "$(sky_in "$work/before.png")" ]] || fail "the screen shows a sky before the screen saver starts"

mate-screensaver --no-daemon --debug >"$work/saver.log" 2>&1 &
saver_pid=$!
deadline=$((SECONDS + timeout))
until mate-screensaver-command --query >/dev/null 2>&1; do
  kill -0 "$saver_pid" 2>/dev/null || fail "mate-screensaver ended: $(tail -n 5 "$work/saver.log")"
  ((SECONDS < deadline)) || fail "mate-screensaver did not answer on the session bus in $timeout s"
  sleep 0.2
done
mate-screensaver-command --activate >/dev/null || fail "mate-screensaver-command --activate failed"

deadline=$((SECONDS + timeout))
sky=""
until [[ -n "$sky" ]]; do
  if ((SECONDS >= deadline)); then
    for f in "$hack" "$themes/corvalen.desktop"; do
      [[ -e "$root$f" ]] || echo "the install has no $f" >&2
    done
    grep -iE 'theme|job|command' "$work/saver.log" | tail -n 8 >&2
    fail "no sky in mate-screensaver's window in $timeout s (the screen shows $(colours_in "$work/shot.png"))"
  fi
  if import -window root "$work/shot.png" 2>/dev/null; then
    sky=$(sky_in "$work/shot.png")
  else
    sleep 0.2
  fi
done
program=$(ps -o pid=,args= --ppid "$saver_pid" | grep -F "$hack --root" | awk '{print $1}') ||
  fail "the sky shows, but mate-screensaver runs no $hack --root: $(ps -o args= --ppid "$saver_pid")"

# Deactivated, the daemon sends the program SIGTERM: it ends, with status 0
# (the daemon's debug output names a child that failed).
mate-screensaver-command --deactivate >/dev/null || fail "mate-screensaver-command --deactivate failed"
deadline=$((SECONDS + timeout))
while kill -0 "$program" 2>/dev/null; do
  ((SECONDS < deadline)) || fail "the program went on $timeout s after the screen saver ended"
  sleep 0.2
done
! grep -q 'Wait on child process failed' "$work/saver.log" || fail "the program ended with an error status"
echo "mate-screensaver test: the $sky sky in the screen saver's window, from $hack; it ended with the screen saver"
