#!/usr/bin/env bash
# The installed tree and the Debian package: every file where a desktop looks
# for it, the desktop entry and metainfo valid, the package's files and
# dependencies as the install rules say, and the packaged program opening its
# window with its icon on an X server.
#   tests/program/install_test.sh BUILD-DIR
set -euo pipefail
source "$(dirname "$0")/../support/xvfb-session.sh"
build=$(cd "${1:?usage: install_test.sh BUILD-DIR}" && pwd)
id=io.github.corvalen.Corvalen
begin_session "install test"

expected=(
  bin/corvalen
  bin/corvalen-frame
  share/man/man1/corvalen.1.gz
  share/man/man1/corvalen-frame.1.gz
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/16x16/apps/$id.png
  share/icons/hicolor/32x32/apps/$id.png
  share/icons/hicolor/48x48/apps/$id.png
  share/icons/hicolor/scalable/apps/$id.svg
  share/xscreensaver/config/corvalen.xml
  libexec/xscreensaver/corvalen
  share/applications/screensavers/corvalen.desktop
  share/applications/screensavers/corvalen-sun.desktop
  share/doc/corvalen/copyright
  share/doc/corvalen/changelog.gz
)

# 1. Install into a temporary prefix.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in "${expected[@]}"; do
  [[ -f "$work/prefix/$f" ]] || fail "not installed: $f"
done
for program in corvalen corvalen-frame; do
  [[ -x "$work/prefix/bin/$program" ]] || fail "$program is not executable"
done
installed=$(cd "$work/prefix" && find . ! -type d | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[[ "$installed" == "$wanted" ]] || fail "installed files differ: $(diff <(echo "$wanted") <(echo "$installed") | tr '\n' ' ')"
for size in 16 32 48; do
  file "$work/prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "$size x $size" ||
    fail "the ${size}x${size} icon is not ${size} pixels square"
done
grep -q '^Icon='"$id"'$' "$work/prefix/share/applications/$id.desktop" || fail "the entry names another icon"
grep -qx "Exec=$work/prefix/bin/corvalen" "$work/prefix/share/applications/$id.desktop" ||
  fail "the entry does not start the installed program: $(grep ^Exec= "$work/prefix/share/applications/$id.desktop")"
for page in corvalen corvalen-frame; do
  grep -q '^\.TH .* "Corvalen 1\.0\.0\.0"' <<<"$(zcat "$work/prefix/share/man/man1/$page.1.gz")" ||
    fail "the manual page $page(1) does not give version 1.0.0.0"
done
grep -q '<release version="1.0.0.0"' "$work/prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not give version 1.0.0.0"
# The screen saver settings find the module's description by the command's
# name, and build its command from the name and the arguments given here.
saver="$work/prefix/share/xscreensaver/config/corvalen.xml"
grep -q '<screensaver name="corvalen" _label="Corvalen">' "$saver" || fail "the module is not named corvalen"
grep -q '<command arg="--root"/>' "$saver" || fail "the module does not run corvalen --root"
xmllint --noout "$saver" || fail "the module's description is not well-formed XML"
# mate-screensaver's theme starts the program by the link in its folder.
theme="$work/prefix/share/applications/screensavers/corvalen.desktop"
hack="$work/prefix/libexec/xscreensaver/corvalen"
[[ -L "$hack" && "$(readlink -f "$hack")" == "$(readlink -f "$work/prefix/bin/corvalen")" ]] ||
  fail "libexec/xscreensaver/corvalen is not a link to the program"
grep -qx "Exec=$hack --root" "$theme" || fail "the theme does not run the link with --root: $(grep ^Exec= "$theme")"
grep -qx "TryExec=$hack" "$theme" || fail "the theme does not try the link"
grep -qx 'Categories=Screensaver;' "$theme" || fail "the theme is not in the Screensaver category"
sun_theme="$work/prefix/share/applications/screensavers/corvalen-sun.desktop"
grep -qx "Exec=$hack --root --time sun" "$sun_theme" ||
  fail "the sun's theme does not run the link with --root --time sun: $(grep ^Exec= "$sun_theme")"
# The settings offer following the sun and the shuffle as options of --root.
grep -q 'arg-set="--time sun"' "$saver" || fail "the module's settings do not offer --time sun"
grep -q 'arg="--shuffle %"' "$saver" || fail "the module's settings do not offer --shuffle"

# The licence in Debian's machine-readable format, and a changelog whose
# latest entry is this version.
doc="$work/prefix/share/doc/corvalen"
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -q '^ Permission is hereby granted' "$doc/copyright" || fail "the copyright file lacks the licence's text"
zcat "$doc/changelog.gz" >"$work/changelog"
[[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" == 1.0.0.0 ]] ||
  fail "the changelog's latest entry is not version 1.0.0.0"
# The programs find their libraries in the system's folders.
for program in corvalen corvalen-frame; do
  ! readelf -d "$work/prefix/bin/$program" | grep -E 'RUNPATH|RPATH' ||
    fail "the installed $program has a library search path"
done

# 2. The desktop's own validators.
# Hints pass (a theme has no main category, as every screen saver theme);
# errors and warnings do not.
for entry in "$work/prefix/share/applications/$id.desktop" "$theme"; do
  validation=$(desktop-file-validate "$entry" 2>&1) && ! grep -qE ': (error|warning): ' <<<"$validation" ||
    fail "desktop-file-validate ${entry##*/}: $validation"
done
appstreamcli validate --no-net "$work/prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" ||
  { cat "$work/appstream.log"; fail "appstreamcli validate"; }

# 3. The package: its files are the install rules' files under /usr, and its
#    dependencies were computed from the binary.
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/corvalen_1.0.0.0_*.deb) || fail "no corvalen_1.0.0.0 package"
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort)
[[ "$packaged" == "$wanted" ]] || fail "packaged files differ: $(diff <(echo "$wanted") <(echo "$packaged") | tr '\n' ' ')"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  [[ "$depends" == *"$lib ("* ]] || fail "Depends lacks $lib: $depends"
done
[[ "$(dpkg-deb -f "$deb" Recommends)" == *qt6-wayland* ]] || fail "qt6-wayland is not recommended"
[[ "$(dpkg-deb -f "$deb" Version)" == 1.0.0.0 ]] || fail "the package version is not 1.0.0.0"
[[ "$(dpkg-deb -f "$deb" Enhances)" == "xscreensaver, mate-screensaver" ]] ||
  fail "the package does not enhance xscreensaver and mate-screensaver: $(dpkg-deb -f "$deb" Enhances)"
# Debian's checker: no error and no warning (its notes, I: lines, are shown).
lintian --fail-on none --display-info "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian did not run"; }
if grep -q '^[EW]: ' "$work/lintian.log"; then
  grep '^[EWI]: ' "$work/lintian.log" >&2
  fail "lintian reports errors or warnings"
fi
notes=$(grep -c '^I: ' "$work/lintian.log" || true)

# 4. Unpack the package into a throwaway root and start its program.
dpkg-deb -x "$deb" "$work/root"
grep -qx "Exec=/usr/bin/corvalen" "$work/root/usr/share/applications/$id.desktop" ||
  fail "the packaged entry does not start /usr/bin/corvalen"
grep -qx "Exec=/usr/libexec/xscreensaver/corvalen --root" "$work/root/usr/share/applications/screensavers/corvalen.desktop" ||
  fail "the packaged theme does not start /usr/libexec/xscreensaver/corvalen --root"
[[ "$(readlink "$work/root/usr/libexec/xscreensaver/corvalen")" == ../../bin/corvalen ]] ||
  fail "the packaged link is not ../../bin/corvalen"
[[ "$("$work/root/usr/bin/corvalen" --version)" == "corvalen 1.0.0.0" ]] ||
  fail "the packaged program does not say it is version 1.0.0.0"
start_xvfb 1024x768 || fail "Xvfb did not start"
"$work/root/usr/bin/corvalen" &
pid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Corvalen$' | head -n 1) ||
  fail "the packaged program showed no window titled Corvalen"
# Each answer is read whole before it is matched: grep -q would close the
# pipe at its match, and the writer's SIGPIPE fail the pipeline.
icon=$(xprop -id "$window" _NET_WM_ICON)
grep -q '_NET_WM_ICON(CARDINAL) = ' <<<"$icon" || fail "the window has no icon"
grep -q '"corvalen"' <<<"$(xprop -id "$window" WM_CLASS)" || fail "the window's class is not corvalen"
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+x
status=0; wait "$pid" || status=$?
pid=""
(( status == 0 )) || fail "the packaged program ended with status $status"
echo "install test: ${#expected[@]} files installed and packaged, lintian clean ($notes notes); Depends: $depends"
grep '^I: ' "$work/lintian.log" || true
