#!/usr/bin/env bash
# Installs the Debian packages Corvalen needs that are not there yet.
#   scripts/install-deps.sh          what building and running need
#   scripts/install-deps.sh --tests  also what the tests and benchmarks need
set -euo pipefail

packages=(cmake make g++ pkg-config qt6-base-dev libgl-dev qt6-wayland libxcb1-dev libxcb-randr0-dev
          libxcb-shm0-dev qt6-base-private-dev libwayland-dev libwayland-bin wayland-protocols)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(libgtest-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick xauth
             clang libclang-rt-14-dev dpkg-dev desktop-file-utils appstream file dbus-daemon
             python3-dbus openbox xscreensaver libxml2-utils groff-base lintian
             mate-screensaver libglib2.0-bin xserver-xorg-core xserver-xorg-video-dummy
             x11-xserver-utils pcmanfm xtrace sway swaybg swayidle grim python3 weston
             kwin-wayland mutter pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools
             gstreamer1.0-plugins-good python3-gi cage xwayland kwin-x11 xfwm4 picom libxtst6)
fi
if [[ "${1:-}" == "--package" ]]; then
  packages+=(dpkg-dev file)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  sudo=()
else
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
