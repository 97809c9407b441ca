// The distance-matrix path as a user runs it (NJ tree, reports, searches at
// distance 2 and 4 until no better tree, saved topologies), each run in a
// process of its own on tree-like matrices of n OTUs, on one thread and on
// all (n = 1 000 also on two threads, as on a two-core machine); beside it
// ape's fastme.ols (OLS minimum evolution with NNI) on the same matrix in
// the same run, when R with ape is installed (skipped with a message
// otherwise). Counters: seconds of the path, peak memory, the final
// S and, where R ran, fastme.ols's time, its S and the ratio of the times.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/job_flow.h"
#include "platform/platform.h"
#include "platform/thread_pool.h"

namespace {

namespace fs = std::filesystem;

// Path lengths of a random tree (random joins, lengths 0.005 to 0.05), each
// times a factor within 30 % of 1: NJ is rarely the ME tree.
std::vector<std::vector<double>> tree_like(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> len(0.005, 0.05), noise(0.7, 1.3);
  std::vector<int> parent(2 * n - 1, -1), open;
  std::vector<double> up(2 * n - 1, 0.0);
  for (int i = 0; i < n; ++i) open.push_back(i);
  int next = n;
  while (open.size() > 1) {
    for (int k = 0; k < 2; ++k) {
      std::uniform_int_distribution<std::size_t> pick(0, open.size() - 1);
      const std::size_t at = pick(rng);
      parent[open[at]] = next;
      up[open[at]] = len(rng);
      open.erase(open.begin() + static_cast<long>(at));
    }
    open.push_back(next++);
  }
  std::vector<double> depth(2 * n - 1, 0.0);
  for (int v = next - 2; v >= 0; --v) depth[v] = depth[parent[v]] + up[v];
  std::vector<std::vector<double>> m(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i) {
    std::vector<char> above(2 * n - 1, 0);
    for (int v = i; v >= 0; v = parent[v]) above[v] = 1;
    for (int j = i + 1; j < n; ++j) {
      int v = j;
      while (!above[v]) v = parent[v];
      m[i][j] = m[j][i] = (depth[i] + depth[j] - 2 * depth[v]) * noise(rng);
    }
  }
  return m;
}

void write_matrices(const std::vector<std::vector<double>>& m, const std::string& folder) {
  const int n = static_cast<int>(m.size());
  std::ofstream dis(folder + "/tree.DIS", std::ios::binary);
  dis << "tree-like matrix\r\n" << n << ", 0,\r\n";
  for (int i = 0; i < n; ++i) dis << "otu" << i + 1 << "\r\n";
  char buf[32];
  for (int i = 1; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      std::snprintf(buf, sizeof buf, "%s%.5f,", j ? " " : "", m[i][j]);
      dis << buf;
    }
    dis << "\r\n";
  }
  // The same five decimals for R.
  std::ofstream square(folder + "/tree.txt");
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      std::snprintf(buf, sizeof buf, "%s%.5f", j ? " " : "", i < j ? m[i][j] : m[j][i]);
      square << buf;
    }
    square << "\n";
  }
}

double last_report_S(const std::string& folder) {
  std::string last;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.size() > 4 && name.ends_with(".tre") && name > last) last = name;
  }
  std::ifstream in(folder + "/" + last, std::ios::binary);
  std::string line;
  double S = NAN;
  while (std::getline(in, line))
    if (line.rfind("Sum of branch lengths:", 0) == 0) S = std::atof(line.c_str() + 22);
  return S;
}

struct FastmeResult {
  bool ran = false;
  double seconds = 0, S = 0;
};

// fastme.ols on the square matrix, timed inside R; nothing when R or ape is missing.
FastmeResult fastme(const std::string& folder) {
  static bool told = false;
  const std::string cmd =
      "Rscript -e 'suppressMessages(library(ape)); m <- as.matrix(read.table(\"" + folder +
      "/tree.txt\")); d <- as.dist(m); t0 <- proc.time()[[3]]; t <- fastme.ols(d, nni = TRUE); "
      "cat(proc.time()[[3]] - t0, sum(t$edge.length), \"\\n\")' 2>/dev/null";
  FastmeResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p) {
    r.ran = std::fscanf(p, "%lf %lf", &r.seconds, &r.S) == 2;
    pclose(p);
  }
  if (!r.ran && !told) {
    std::fprintf(stderr,
                 "R with ape is not installed: no ratio to fastme.ols (Debian: r-cran-ape)\n");
    told = true;
  }
  return r;
}

void BM_MatrixPath(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  std::string folder = (fs::temp_directory_path() / "bmatrix_XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("no temp folder");
    return;
  }
  write_matrices(tree_like(n, 20261224u + static_cast<unsigned>(n)), folder);
  double S = NAN, peak_mb = 0, seconds = 0;
  for (auto _ : state) {
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename() != "tree.DIS" && e.path().filename() != "tree.txt")
        fs::remove(e.path());
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      plat::set_thread_count(threads);
      if (!plat::init_script("D Enter Down Enter Enter") || !plat::change_dir(folder)) _exit(9);
      _exit(fen::fenlak());
    }
    int status = -1;
    rusage use{};
    wait4(child, &status, 0, &use);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(seconds);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the run failed");
    peak_mb = static_cast<double>(use.ru_maxrss) / 1024.0;
    S = last_report_S(folder);
  }
  state.counters["S"] = S;
  state.counters["peak_MB"] = peak_mb;
  state.counters["threads"] = threads ? threads : plat::thread_count();
  if (threads == 0) {
    const FastmeResult r = fastme(folder);
    if (r.ran) {
      state.counters["fastme_s"] = r.seconds;
      state.counters["fastme_S"] = r.S;
      state.counters["ratio"] = r.seconds > 0 ? seconds / r.seconds : 0;
    }
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}

BENCHMARK(BM_MatrixPath)
    ->Args({100, 1})
    ->Args({100, 0})
    ->Args({500, 1})
    ->Args({500, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
