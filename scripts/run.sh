#!/usr/bin/env bash
# Installs what is missing, builds, and starts Corvalen.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DBUILD_TESTING=OFF -DCORVALEN_BENCHMARKS=OFF
exec build/app/corvalen
