#!/usr/bin/env bash
# A second build of everything with clang, every warning an error, into
# build-clang/ (the first build, with GCC, runs the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-clang}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DVORNEX_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
