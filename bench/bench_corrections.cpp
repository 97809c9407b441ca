// The newer corrections against Kimura's two-parameter one, in the two places
// where a correction costs time: the distances and the full covariance file.
// Each iteration runs K2P and then the correction under test on the same
// data, so the counter vs_K2P is a ratio of one run, not of two runs; it is
// taken from processor time, which other work on the machine disturbs less.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/variance/covariance.h"
#include "tests/analysis/variance_test_data.h"

namespace {

void set_type(int type) {
  fen::DistanceType = static_cast<int16_t>(type);
  fen::Const = 0.75f;
  fen::Gamma = 0.5f;
}

template <typename Work>
void against_k2p(benchmark::State& state, int type, Work work) {
  double k2p = 0, own = 0;
  for (auto _ : state) {
    set_type(4);
    const std::clock_t t0 = std::clock();
    work();
    const std::clock_t t1 = std::clock();
    set_type(type);
    work();
    const std::clock_t t2 = std::clock();
    const double a = static_cast<double>(t1 - t0) / CLOCKS_PER_SEC;
    const double b = static_cast<double>(t2 - t1) / CLOCKS_PER_SEC;
    k2p += a;
    own += b;
    state.SetIterationTime(b);
  }
  state.counters["vs_K2P"] = k2p > 0 ? own / k2p : 0.0;
}

// Second argument: the DistanceType (6 JC69+G, 7 K2P+G, 8 TN93, 9 TN93+G).
void BM_DistancesVsK2P(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  vartest::load(vartest::evolved(n, 5000, 7, 0.15));
  against_k2p(state, static_cast<int>(state.range(1)), [] {
    benchmark::DoNotOptimize(fen::fill_distances());
    benchmark::ClobberMemory();
  });
  state.counters["P"] = fen::number_of_polysites;
}

// {n, L, DistanceType}: the full matrix (VarType 2).
void BM_CovarianceFileVsK2P(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  vartest::load(vartest::evolved(n, static_cast<int>(state.range(1)), 7, 0.15));
  fen::VarType = 2;
  const std::string saved = fen::covariance_file;
  fen::covariance_file =
      (std::filesystem::temp_directory_path() / ("bench_corr_" + std::to_string(n) + ".tmp"))
          .string();
  against_k2p(state, static_cast<int>(state.range(2)),
              [] { benchmark::DoNotOptimize(fen::save_covariance()); });
  state.counters["P"] = fen::number_of_polysites;
  std::remove(fen::covariance_file.c_str());
  fen::covariance_file = saved;
}

}  // namespace

BENCHMARK(BM_DistancesVsK2P)
    ->ArgsProduct({{200}, {6, 7, 8, 9}})
    ->UseManualTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CovarianceFileVsK2P)
    ->ArgsProduct({{30}, {1000, 10000}, {6, 7, 8, 9}})
    ->UseManualTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
