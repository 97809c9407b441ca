#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
# --fixtures or --ci add the packages of those uses (below).
set -euo pipefail
# libxml2-dev and zlib1g-dev: the tests read the SVG pictures and the pages
# back; librsvg2-bin and chromium: the tests render them.
# With --fixtures also what remakes the peer numbers of the test fixtures
# (tests/fixtures/analysis/input/*.R) and gives the benchmarks their ratio to
# ape's fastme.ols; the tests themselves never need it.
pkgs=(cmake make g++ pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux
  libxml2-dev zlib1g-dev librsvg2-bin chromium)
[ "${1:-}" = "--fixtures" ] && pkgs+=(r-cran-ape)
# With --ci also what CI's checks use: clang-format, the second build with
# clang, and the arm64 cross-build with its libraries, run under qemu-user.
arm64=(libncurses-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libbenchmark-dev:arm64
  libxml2-dev:arm64 zlib1g-dev:arm64)
if [ "${1:-}" = "--ci" ]; then
  pkgs+=(clang clang-format g++-aarch64-linux-gnu qemu-user "${arm64[@]}")
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [[ " ${missing[*]} " == *:arm64* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
