// A bootstrap batch of 1000 replications at n = 50 on one core (the
// one-core path) and on every core (draws in order by one thread at a time,
// distances, NJ and canonical topology on the workers and on the main thread
// while it waits, lookups and studies taken in order on the main thread).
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
#include "tests/analysis/variance_test_data.h"

namespace {

namespace fs = std::filesystem;
using namespace fen;

constexpr int kOTUs = 50;
constexpr int kSites = 1000;
constexpr int32_t kReplications = 1000;

void load(const std::vector<std::string>& otus, const std::string& folder) {
  const int n = static_cast<int>(otus.size());
  vartest::load(otus);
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
  const auto otus = vartest::evolved(kOTUs, kSites, 17, 0.05);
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
