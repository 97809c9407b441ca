#!/usr/bin/env bash
# Longer fuzzing than the test run: every target built with clang's libFuzzer
# (ASan + UBSan) in build-fuzz/ and run for SECONDS each (default 60), the
# seeds of tests/fixtures/fuzz as its start and a scratch corpus beside it.
# A failing input is left in build-fuzz/fuzz/art_TARGET/; make it a fixture of
# an ordinary test and mend the reader.
#   tests/fuzz/run_libfuzzer.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v clang++ >/dev/null || { echo "clang++ is needed (Debian: clang)" >&2; exit 2; }
secs=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(matrix sites saved_tree catalogue glimdar_report praxol_report
  invert_fasta invert_phylip invert_nexus invert_clustal invert_mega)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DVORNEX_SANITIZE=ON -DVORNEX_LIBFUZZER=ON \
  -DVORNEX_BENCH=OFF >/dev/null
cmake --build build-fuzz -j 6 --target "${targets[@]/#/fuzz_}" >/dev/null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
seeds=$PWD/tests/fixtures/fuzz
mkdir -p build-fuzz/fuzz
cd build-fuzz/fuzz
status=0
for t in "${targets[@]}"; do
  mkdir -p "corpus_$t" "art_$t"
  if ../bin/fuzz_"$t" -max_total_time="$secs" -rss_limit_mb=2048 -artifact_prefix="art_$t/" \
    "corpus_$t" "$seeds/fuzz_$t" >"log_$t.txt" 2>&1; then
    echo "$t: $(grep -E '^Done' "log_$t.txt")"
  else
    echo "$t: FAULT, see build-fuzz/fuzz/log_$t.txt and art_$t/"
    status=1
  fi
done
exit $status
