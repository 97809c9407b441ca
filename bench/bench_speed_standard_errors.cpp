// Standard errors at scale. Job 1 with full (not rough) standard errors on
// an alignment without gaps, run through fenlak's command line in a child
// process; job 4 with every candidate tested, its full form from the
// covariance file against the same form summed from the sites (the child
// told that the file would not fit). In process, at one size: every branch
// at once against the branches one by one from the same site weights.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/batch_run.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/trees/fast_neighbor_joining.h"
#include "analysis/trees/least_squares.h"
#include "analysis/trees/neighbor_joining.h"
#include "analysis/variance/site_weights.h"
#include "analysis/variance/tree_site_variance.h"
#include "platform/platform.h"
#include "tests/analysis/variance_test_data.h"

namespace {

namespace fs = std::filesystem;

const std::string kBin = VX_BIN_DIR;

std::string folder(const std::string& name) {
  std::string tmpl = (fs::temp_directory_path() / (name + "_XXXXXX")).string();
  return mkdtemp(tmpl.data()) ? tmpl : fs::temp_directory_path().string();
}

void write_fasta(const std::string& path, int n, int sites) {
  const auto otus = vartest::evolved(n, sites, 11u + n, 0.05);
  std::ofstream out(path);
  for (int i = 0; i < n; ++i) out << ">s" << i + 1 << "\n" << otus[i] << "\n";
}

// One command-line run in a child, so each starts from a fresh program;
// `room` bytes of free space faked there when not negative.
bool run_child(const std::string& dir, std::vector<std::string> args, long long room) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(3);
    setenv("PATH", (kBin + ":" + std::getenv("PATH")).c_str(), 1);
    if (!std::freopen("/dev/null", "w", stdout)) _exit(3);
    if (room >= 0) plat::fake_free_bytes(room);
    args.insert(args.begin(), "fenlak");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    _exit(fen::batch_main(static_cast<int>(args.size()), argv.data()));
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

void job(benchmark::State& state, const std::string& name, int n, int sites,
         const std::vector<std::string>& args, long long room) {
  const std::string dir = folder(name + std::to_string(n));
  write_fasta(dir + "/ALN.SET", n, sites);
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename() != "ALN.SET") fs::remove_all(e.path());
    state.ResumeTiming();
    if (!run_child(dir, args, room)) state.SkipWithError("fenlak failed");
  }
  fs::remove_all(dir);
}

void BM_Job1_FullErrors(benchmark::State& state) {
  job(state, "se_job1_", static_cast<int>(state.range(0)), 5000,
      {"-q", "-j", "nj", "--variances=on-demand", "ALN.SET"}, -1);
}

void BM_Job4_FromTheFile(benchmark::State& state) {
  job(state, "se_job4_file_", static_cast<int>(state.range(0)), 5000,
      {"-q", "-j", "alternatives", "--variances=full", "--strategy=neighbourhoods", "ALN.SET"}, -1);
}

void BM_Job4_FromTheSites(benchmark::State& state) {
  job(state, "se_job4_sites_", static_cast<int>(state.range(0)), 5000,
      {"-q", "-j", "alternatives", "--variances=full", "--strategy=neighbourhoods", "ALN.SET"},
      1000);
}

// The NJ tree of an alignment without gaps in `branch`, its weights built.
struct Tree {
  fen::SiteWeights sw;
  explicit Tree(int n, int sites) {
    vartest::load(vartest::evolved(n, sites, 11u + n, 0.05));
    fen::DistanceType = 3;
    fen::Const = 0.75f;
    fen::fill_distances();
    fen::grab_NJ();
    fen::fast_NJ_tree();
    fen::free_NJ();
    fen::make_site_weights(sw);
  }
};

void BM_SiteWeights(benchmark::State& state) {
  Tree t(static_cast<int>(state.range(0)), 5000);
  for (auto _ : state) {
    fen::SiteWeights sw;
    benchmark::DoNotOptimize(fen::make_site_weights(sw));
  }
}

void BM_EveryBranchAtOnce(benchmark::State& state) {
  Tree t(static_cast<int>(state.range(0)), 5000);
  std::vector<double> var;
  std::vector<char> unknown;
  for (auto _ : state) benchmark::DoNotOptimize(fen::tree_site_variances(t.sw, var, unknown));
}

// Per branch: the time of all 2n - 3 is this times 2n - 3.
void BM_OneBranchAlone(benchmark::State& state) {
  Tree t(static_cast<int>(state.range(0)), 5000);
  const int n = fen::number_of_OTU;
  std::vector<float> c;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) c.push_back(fen::coeff(i, j, 2 * n - 4));
  for (auto _ : state) {
    double var = 0.0;
    bool unknown = false;
    benchmark::DoNotOptimize(fen::combination_site_variance(t.sw, c, var, unknown));
  }
}

BENCHMARK(BM_Job1_FullErrors)
    ->Arg(500)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_Job4_FromTheFile)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Job4_FromTheSites)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_SiteWeights)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EveryBranchAtOnce)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneBranchAlone)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
