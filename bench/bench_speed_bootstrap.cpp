// A bootstrap batch of 1000 replications at n = 50 on one core (the
// one-core path) and on every core (draws in order here, distances, NJ and
// canonical topology on the workers, lookups and studies taken in order).
// A better tree ends a batch early; the next batch then goes on from it, as
// the search does, until 1000 replications have been taken. Both runs take
// exactly the same steps.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/search/bootstrap.h"
#include "analysis/search/bootstrap_workers.h"
#include "analysis/search/search_control.h"
#include "analysis/trees/neighbor_joining.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
using namespace fen;

constexpr int kOTUs = 50;
constexpr int kSites = 1000;
constexpr int32_t kReplications = 1000;

std::vector<std::string> evolved(int n, int sites) {
  std::mt19937 rng(17);
  const char bases[] = "ACGT";
  std::uniform_int_distribution<int> base(0, 3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::string> pool{std::string(static_cast<size_t>(sites), 'A')};
  for (char& c : pool[0]) c = bases[base(rng)];
  auto mutate = [&](std::string s) {
    const double p = 0.05 * (0.3 + unit(rng));
    for (char& c : s)
      if (unit(rng) < p) c = bases[base(rng)];
    return s;
  };
  while (static_cast<int>(pool.size()) < n) {
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    const size_t k = pick(rng);
    const std::string parent = pool[k];
    pool[k] = mutate(parent);
    pool.push_back(mutate(parent));
  }
  return pool;
}

void load(const std::vector<std::string>& otus, const std::string& folder) {
  const int n = static_cast<int>(otus.size());
  const int L = static_cast<int>(otus[0].size());
  reset_analysis_state();
  number_of_OTU = static_cast<int16_t>(n);
  DataType = 2;
  ExcludeSites = 2;
  seq_length = L;
  allocate();
  seq.clear();
  for (int s = 0; s < L; ++s) {
    bool constant = true;
    for (int i = 1; i < n && constant; ++i) constant = otus[i][s] == otus[0][s];
    if (constant) continue;
    std::vector<char> row;
    for (int i = 0; i < n; ++i) row.push_back(otus[i][s]);
    seq.push_back(row);
  }
  number_of_polysites = static_cast<int32_t>(seq.size());
  seq.emplace_back(static_cast<size_t>(n), '\0');
  names.clear();
  for (int i = 0; i < n; ++i) names.push_back("otu" + std::to_string(i + 1));
  Imechko = folder + "/boot.SET";
  DistanceType = 1;
  JobType = 2;
  VarType = 4;
  SaveTree = 0;
  Scale = 0.5f;
  seed = -562;
  fill_distances();
  grab_NJ();
  NJ_tree();
  free_NJ();
  ripulitura();
}

// The last replication number on the status line, 0 when there is none.
int32_t replications_shown() {
  std::string row;
  for (int c = 0; c < plat::kCols; ++c) row.push_back(static_cast<char>(plat::cell(c, 16).ch));
  const auto at = row.find("Replication #");
  return at == std::string::npos ? done_replications : std::stoi(row.substr(at + 13));
}

void BM_BootstrapBatch(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  std::string folder = (fs::temp_directory_path() / "bboot_XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("no temp folder");
    return;
  }
  plat::init_script("");
  const auto otus = evolved(kOTUs, kSites);
  bootstrap_workers = workers;
  int batches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
    load(otus, folder);
    state.ResumeTiming();
    int32_t taken = 0;
    while (taken < kReplications) {
      number_of_replications = kReplications - taken;
      done_replications = taken;
      for (int c = 0; c < plat::kCols; ++c) plat::cell(c, 16).ch = ' ';
      const int r = look_for_tree();
      ++batches;
      if (r != 1) break;
      // The better tree came after the replications the line shows.
      taken += replications_shown() - taken + 1;
      ripulitura();
    }
  }
  bootstrap_workers = 0;
  state.counters["batches"] = benchmark::Counter(batches, benchmark::Counter::kAvgIterations);
  state.counters["workers"] =
      workers == 0 ? static_cast<double>(std::thread::hardware_concurrency()) : workers;
  std::error_code ec;
  fs::remove_all(folder, ec);
}

BENCHMARK(BM_BootstrapBatch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
