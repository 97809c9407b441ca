// Neighbor-joining on random distance matrices of n OTUs.
#include <benchmark/benchmark.h>

#include <random>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/neighbor_joining.h"

namespace {

void BM_NJ_tree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  fen::reset_analysis_state();
  fen::number_of_OTU = static_cast<int16_t>(n);
  fen::allocate();
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> u(0.05f, 1.5f);
  fen::FMatrix input = fen::square_matrix(n);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) input[i][j] = input[j][i] = u(rng);
  for (auto _ : state) {
    state.PauseTiming();
    // d is refilled from input before every build, so each iteration starts from the same
    // distances whatever the last one left there. The clock is stopped meanwhile, so the copy is
    // not counted.
    for (int i = 0; i < n; ++i) fen::d[i] = input[i];
    state.ResumeTiming();
    // The time reported covers grab_NJ and free_NJ as well as the build between them.
    fen::grab_NJ();
    fen::NJ_tree();
    fen::free_NJ();
    benchmark::DoNotOptimize(fen::branch[n][0]);
  }
}

BENCHMARK(BM_NJ_tree)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
