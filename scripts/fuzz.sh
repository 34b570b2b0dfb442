#!/usr/bin/env bash
# Builds the scene core's fuzz target with clang and runs it.
#   scripts/fuzz.sh [seconds]    (default 60; an hour is 3600)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz
CXX=clang++ cmake -S . -B "$build" -DCORVALEN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null
corpus="$build/corpus"
mkdir -p "$corpus"
"$build/fuzz/scene_fuzzer" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$build/" "$corpus" fuzz/seeds 2>"$build/fuzz.log" || { tail -n 40 "$build/fuzz.log"; exit 1; }
runs=$(grep -o 'number_of_executed_units: [0-9]*' "$build/fuzz.log" | awk '{print $2}')
echo "fuzz: ${runs:-?} inputs in ${seconds} s, no fault"
