// c'Vc of one coefficient vector from the scratch file (reread every time)
// against the same sum from the file held in memory.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/variance/covariance.h"
#include "analysis/variance/covariance_in_memory.h"
#include "tests/analysis/variance_test_data.h"

namespace {

using namespace fen;

struct Job {
  // The folder lives as long as the Job, because covariance_file points into it and the timed loop
  // rereads that file.
  vartest::Folder dir;
  explicit Job(int n) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> base(0, 3), change(0, 9);
    std::vector<std::string> otus(n);
    std::string root;
    for (int s = 0; s < 300; ++s) root += "ACGT"[base(rng)];
    for (auto& x : otus) {
      x = root;
      // Three sites in ten are redrawn, and a quarter of those get their old base back, so each
      // OTU differs from the root at about 22% of its sites.
      for (char& c : x)
        if (change(rng) < 3) c = "ACGT"[base(rng)];
    }
    vartest::load(otus);
    DistanceType = 3;
    Const = 0.75f;
    VarType = 2;
    covariance_file = (dir.path / "fenlak.tmp").string();
    // The distance type, VarType and path must be set by now, as the file is written from them.
    save_covariance();
    // One random coefficient for each pair i < j, 435 of them at n = 30.
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) l_y[i][j] = u(rng);
  }
};

void BM_form_from_file(benchmark::State& state) {
  Job job(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    double sum = 0;
    variance_from_file(sum);
    benchmark::DoNotOptimize(sum);
  }
}

void BM_form_from_memory(benchmark::State& state) {
  Job job(static_cast<int>(state.range(0)));
  // The file is read into memory before the loop, so only the summing is timed; drop_covariance
  // lets go of it afterwards.
  hold_covariance(covariance_file, VarType, number_of_OTU, covariance_values_needed());
  for (auto _ : state) {
    double sum = 0;
    variance_from_memory(sum);
    benchmark::DoNotOptimize(sum);
  }
  drop_covariance();
}

BENCHMARK(BM_form_from_file)->Arg(30)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_form_from_memory)->Arg(30)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
