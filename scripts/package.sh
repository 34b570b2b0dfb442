#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package in build-package/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package
scripts/build.sh build-package -DBUILD_TESTING=OFF -DCORVALEN_BENCHMARKS=OFF
(cd build-package && cpack -G DEB >/dev/null)
ls "$PWD"/build-package/corvalen_*.deb
