// Bootstrap support with the NJ tree per replication: 1000 replications at
// n = 50, L = 1000 (JC69), on one thread and on every core, as ratios of
// one run. The peer's time (ape's boot.phylo with nj(dist.dna(...)) on one
// core) is measured outside and compared with the one-thread figure.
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

void support(benchmark::State& state) {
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
    fen::count_support(kReplications, 562, threads, counts);
    benchmark::DoNotOptimize(counts.trees);
  }
  state.counters["threads"] = static_cast<double>(plat::thread_count());
}

BENCHMARK(support)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
