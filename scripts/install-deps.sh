#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
set -euo pipefail
# libxml2-dev and zlib1g-dev: the tests read the SVG pictures and the pages
# back; librsvg2-bin and chromium: the tests render them.
# With --fixtures also what remakes the peer numbers of the test fixtures
# (tests/fixtures/analysis/input/*.R) and gives the benchmarks their ratio to
# ape's fastme.ols; the tests themselves never need it.
pkgs=(cmake make g++ pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux
  libxml2-dev zlib1g-dev librsvg2-bin chromium)
[ "${1:-}" = "--fixtures" ] && pkgs+=(r-cran-ape)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
