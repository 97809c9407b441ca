// Bootstrap support with the NJ tree per replication: 1000 replications at
// n = 50, L = 1000 (JC69), on one thread and on every core, as ratios of
// one run. The peer's time (ape's boot.phylo with nj(dist.dna(...)) on one
// core) is measured outside and compared with the one-thread figure. The
// same with each NJ tree improved by the search (200 replications): what
// the search costs per replication, and how it scales.
#include <benchmark/benchmark.h>

#include "analysis/driver/analysis_state.h"
#include "analysis/search/bootstrap_support.h"
#include "platform/platform.h"
#include "platform/thread_pool.h"
#include "tests/analysis/variance_test_data.h"

namespace {

constexpr int kOTUs = 50;
constexpr int kSites = 1000;
constexpr int32_t kReplications = 1000;

void run(benchmark::State& state, fen::ReplicationTree kind, int32_t replications) {
  static bool ready = false;
  if (!ready) {
    plat::init_script("");
    vartest::load(vartest::evolved(kOTUs, kSites, 17, 0.08));
    fen::DistanceType = 3;
    fen::Const = 0.75f;
    ready = true;
  }
  const int threads = static_cast<int>(state.range(0));
  plat::set_thread_count(threads);
  for (auto _ : state) {
    fen::SplitCounts counts;
    fen::count_support(replications, 562, threads, counts, kind);
    benchmark::DoNotOptimize(counts.trees);
  }
  state.counters["threads"] = static_cast<double>(plat::thread_count());
}

void support(benchmark::State& state) {
  run(state, fen::ReplicationTree::NJ, kReplications);
}

void support_searched(benchmark::State& state) {
  run(state, fen::ReplicationTree::Search, 200);
}

BENCHMARK(support)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(support_searched)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
