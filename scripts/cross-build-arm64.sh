#!/usr/bin/env bash
# Cross-builds everything for arm64 (Debian's cross compiler, the arm64
# libraries of a multiarch install) into build-arm64/, every warning an
# error. It only compiles: most tests start the built programs, which needs
# a host that runs arm64 binaries (qemu-user alone runs one process).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-arm64}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DVORNEX_WERROR=ON \
  >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
echo "arm64: everything compiled"
