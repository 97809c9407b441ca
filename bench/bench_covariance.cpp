// Writing the full covariance matrix of the distances (VarType 2) for trees
// of 30 and 40 OTUs, and the rough variances for comparison.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "analysis/driver/analysis_state.h"
#include "analysis/variance/covariance.h"
#include "tests/analysis/variance_test_data.h"

namespace {

// n sequences of L sites evolved along a random caterpillar-like history:
// each new sequence copies an earlier one and changes about 5% of its
// sites, with a gap now and then. Only variable columns are stored.
void make_data(int n, int L) {
  std::mt19937 rng(12345);
  const char bases[] = "ACGT";
  std::vector<std::string> s(static_cast<size_t>(n));
  s[0].resize(static_cast<size_t>(L));
  for (char& c : s[0]) c = bases[rng() % 4];
  for (int i = 1; i < n; ++i) {
    s[i] = s[rng() % i];
    for (char& c : s[i]) {
      unsigned r = rng() % 1000;
      if (r < 50)
        c = bases[rng() % 4];
      else if (r < 52)
        c = '-';
    }
  }
  vartest::load(s);
}

void BM_SaveCovariance(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int L = static_cast<int>(state.range(1));
  make_data(n, L);
  fen::DistanceType = static_cast<int16_t>(state.range(2));
  fen::Const = 0.75f;
  fen::Gamma = 1.0f;
  fen::VarType = static_cast<int16_t>(state.range(3));
  const std::string saved = fen::covariance_file;
  fen::covariance_file =
      (std::filesystem::temp_directory_path() / ("bench_cov_" + std::to_string(n) + ".tmp"))
          .string();
  for (auto _ : state) benchmark::DoNotOptimize(fen::save_covariance());
  state.counters["P"] = fen::number_of_polysites;
  state.counters["values"] = static_cast<double>(fen::covariance_values_needed());
  std::remove(fen::covariance_file.c_str());
  fen::covariance_file = saved;
}

// {n, L, DistanceType, VarType}
BENCHMARK(BM_SaveCovariance)
    ->Args({30, 1000, 3, 2})
    ->Args({40, 1000, 3, 2})
    ->Args({30, 10000, 3, 2})
    ->Args({40, 10000, 3, 2})
    ->Args({40, 10000, 4, 2})
    ->Args({40, 10000, 3, 1})
    ->Unit(benchmark::kMillisecond);

// One standard error from the full file, as every report branch and every
// tested candidate of the search does it: coefficients on all pairs.
void BM_VarianceFromFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  make_data(n, 1000);
  fen::DistanceType = 3;
  fen::Const = 0.75f;
  fen::VarType = 2;
  const std::string saved = fen::covariance_file;
  fen::covariance_file =
      (std::filesystem::temp_directory_path() / ("bench_var_" + std::to_string(n) + ".tmp"))
          .string();
  fen::save_covariance();
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      fen::l_y[i][j] = 0.01f * static_cast<float>((i * 7 + j * 3) % 11 - 5);
  double sum = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fen::variance_from_file(sum));
    benchmark::DoNotOptimize(sum);
  }
  std::remove(fen::covariance_file.c_str());
  fen::covariance_file = saved;
}
BENCHMARK(BM_VarianceFromFile)->Arg(30)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
