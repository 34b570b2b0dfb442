#!/usr/bin/env bash
# Makes the README's pictures: one frame of every weather, with a fixed seed.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build/tools/corvalen-frame}
mkdir -p docs/pictures
for scene in "rain day" "snow night" "clear evening" "armageddon night" "cloudy day"; do
  set -- $scene
  "$tool" --png "docs/pictures/$1-$2.png" --weather "$1" --time "$2" --seed 2026 --size 209x200
done
