#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite on a plain
# build and again under AddressSanitizer and UndefinedBehaviorSanitizer (with
# half a minute of the sanitized program driven through every command and
# size), a minute's fuzzing each of the scene core, the raster surface and
# the window-buffer presenter, and a one-minute soak of the program in every
# mode.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
log=$(mktemp)
trap 'rm -f "$log"' EXIT
passed=0
# Runs CTest, showing its output, and counts the tests it passed.
run_ctest() {
  ctest "$@" | tee "$log"
  passed=$(( passed + $(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log") ))
}

echo "== build and test"
scripts/build.sh build -DBUILD_TESTING=ON -DCORVALEN_BENCHMARKS=ON
run_ctest --test-dir build --output-on-failure --parallel "$(nproc)"

echo "== build and test under ASan and UBSan"
scripts/build.sh build-asan -DCORVALEN_SANITIZE=ON -DBUILD_TESTING=ON -DCORVALEN_BENCHMARKS=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run_ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"
echo "== the sanitized program through every command and size"
SOAK_MEMORY_CHECK=0 scripts/soak.sh 30 build-asan

echo "== fuzz the scene core, the raster surface and the presenter, a minute each"
scripts/fuzz.sh 60

# Resident memory means something only without the sanitizers' own
# bookkeeping (ASan holds freed memory in quarantine), so the soak runs the
# plain build; the sanitized suite above covers the same resizes and commands.
echo "== soak the program in every mode"
scripts/soak.sh 60 build

# Both suites, the sanitized drive, the three fuzzers and the soak.
echo "$(( passed + 5 )) passed, 0 failed"
