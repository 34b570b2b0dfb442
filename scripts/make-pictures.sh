#!/usr/bin/env bash
# Makes the README's pictures: one frame of each weather, with a fixed seed.
#   scripts/make-pictures.sh [TOOL [FOLDER]]
# Without TOOL it first brings build/tools/corvalen-frame up to date, so after a
# change to the drawing this one command renews docs/pictures (FOLDER's
# default). The pictures test runs this script into a temporary folder and
# compares what it draws with the committed pictures: this list is the only one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -eq 0 ]; then
  [ -f "$root/build/CMakeCache.txt" ] || cmake -S "$root" -B "$root/build" >/dev/null
  cmake --build "$root/build" --target corvalen-frame --parallel 2 >/dev/null
fi
tool=${1:-$root/build/tools/corvalen-frame}
out=${2:-$root/docs/pictures}
mkdir -p "$out"
for scene in "rain day" "snow night" "clear evening" "armageddon night" "cloudy day"; do
  set -- $scene
  "$tool" --png "$out/$1-$2.png" --weather "$1" --time "$2" --seed 2026 --size 209x200
done
