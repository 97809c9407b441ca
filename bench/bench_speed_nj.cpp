// Fast neighbor-joining against the step-by-step NJ_tree on the same random
// matrices; the direct construction runs once per size for the ratio.
#include <benchmark/benchmark.h>

#include <random>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/fast_neighbor_joining.h"
#include "analysis/trees/neighbor_joining.h"

namespace {

fen::FMatrix random_matrix(int n) {
  // The seed is fixed, so the fast and the direct construction get the same matrix at the same n
  // and their times can be compared.
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> u(0.05f, 1.5f);
  fen::FMatrix input = fen::square_matrix(n);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) input[i][j] = input[j][i] = u(rng);
  return input;
}

// The construction is a template argument, so both benchmarks share the same preparation and
// timing and differ in that one call.
template <int (*Build)()>
void run_nj(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  fen::reset_analysis_state();
  fen::number_of_OTU = static_cast<int16_t>(n);
  fen::allocate();
  const fen::FMatrix input = random_matrix(n);
  for (auto _ : state) {
    state.PauseTiming();
    // input stays untouched and is copied into d with the clock stopped, so each build starts from
    // the full matrix.
    fen::d = input;
    state.ResumeTiming();
    fen::grab_NJ();
    Build();
    fen::free_NJ();
    benchmark::DoNotOptimize(fen::branch[n][0]);
  }
}

void BM_fast_NJ_tree(benchmark::State& state) {
  run_nj<fen::fast_NJ_tree>(state);
}
void BM_direct_NJ_tree(benchmark::State& state) {
  run_nj<fen::NJ_tree>(state);
}

BENCHMARK(BM_fast_NJ_tree)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
// A single iteration, so the time of the direct construction is one measurement and not an
// average.
BENCHMARK(BM_direct_NJ_tree)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
