// compute_distances on random nucleotide alignments: n sequences x 10 000
// sites, every site stored (random sites are nearly all variable).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_estimation.h"

namespace {

void make_alignment(int n, int32_t sites) {
  fen::reset_analysis_state();
  fen::number_of_OTU = static_cast<int16_t>(n);
  fen::seq_length = sites;
  fen::number_of_polysites = sites;
  fen::DataType = 2;
  fen::Const = 0.75f;
  std::mt19937 rng(12345);
  const char states[] = "ACGTACGTACGTACGTACG-";  // one gap in twenty
  std::uniform_int_distribution<int> pick(0, 19);
  fen::seq.assign(static_cast<std::size_t>(sites) + 1,
                  std::vector<char>(static_cast<std::size_t>(n)));
  for (int32_t s = 0; s < sites; ++s)
    for (int i = 0; i < n; ++i) fen::seq[s][i] = states[pick(rng)];
  fen::allocate();
}

void BM_compute_distances(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  make_alignment(n, 10000);
  fen::DistanceType = static_cast<int16_t>(state.range(1));
  for (auto _ : state) {
    benchmark::DoNotOptimize(fen::fill_distances());
    benchmark::ClobberMemory();
  }
  state.counters["pairs"] = n * (n - 1) / 2.0;
}

}  // namespace

// Second argument: 3 Jukes-Cantor (one count per site), 4 Kimura (two).
BENCHMARK(BM_compute_distances)
    ->Args({100, 3})
    ->Args({100, 4})
    ->Args({1000, 3})
    ->Args({1000, 4})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
