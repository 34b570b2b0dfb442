#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each: the scene core, the
# raster surface, then the window-buffer presenter through event sequences.
#   scripts/fuzz.sh [seconds]    (each; default 60; an hour is 3600)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCORVALEN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null
# Leaks in the system libraries Qt loads are not ours; the presenter's
# fuzzer runs Qt on its offscreen platform, which wants a private folder.
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
mkdir -p -m 700 "$build/runtime"
export XDG_RUNTIME_DIR="$PWD/$build/runtime"

# run <target> <max_len> [seed folder]
run() {
  local target=$1 max_len=$2 corpus="$build/corpus-$1" log="$build/$1.log"
  mkdir -p "$corpus"
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$build/$target-" "$corpus" "${@:3}" 2>"$log" || { tail -n 40 "$log"; exit 1; }
  local runs
  runs=$(grep -o 'number_of_executed_units: [0-9]*' "$log" | awk '{print $2}')
  echo "fuzz $target: ${runs:-?} inputs in ${seconds} s, no fault"
}
run scene_fuzzer 4096 fuzz/seeds/scene
run render_fuzzer 2048
run sky_view_fuzzer 512 fuzz/seeds/sky-view
