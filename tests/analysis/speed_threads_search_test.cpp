// The whole distance-matrix path (NJ tree, reports, searches at distance 2
// and 4, saved topologies, catalogue) on 1, 2, 3 and all threads, and with
// every pass made step by step: every file the same, byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/job_flow.h"
#include "analysis/search/neighbourhood_walk.h"
#include "platform/platform.h"
#include "platform/thread_pool.h"
#include "tests/analysis/search_support.h"

namespace {

namespace fs = std::filesystem;

// A planar, noisy matrix in the saved layout: NJ is not its ME tree.
std::string matrix_file(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(0.0, 1.0), noise(0.85, 1.15);
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) x[i] = pos(rng), y[i] = pos(rng);
  std::string text = "planar test matrix\r\n" + std::to_string(n) + ", 0,\r\n";
  for (int i = 0; i < n; ++i) text += "otu" + std::to_string(i + 1) + "\r\n";
  char buf[32];
  for (int i = 1; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      const double v = (std::fabs(x[i] - x[j]) + std::fabs(y[i] - y[j]) + 0.05) * noise(rng);
      std::snprintf(buf, sizeof buf, "%s%.5f,", j ? " " : "", v);
      text += buf;
    }
    text += "\r\n";
  }
  return text;
}

// The summary table's lines without their last column, the time of day.
std::string without_times(const std::string& table) {
  std::string out;
  std::size_t at = 0;
  while (at < table.size()) {
    std::size_t end = table.find('\n', at);
    if (end == std::string::npos) end = table.size();
    const std::string line = table.substr(at, end - at);
    out += line.substr(0, line.rfind('\t')) + "\n";
    at = end + 1;
  }
  return out;
}

// One run of the program in a process of its own (the pickers keep their
// place from one run to the next), as a user starts it.
std::map<std::string, std::string> run_on(int threads, const std::string& matrix,
                                          bool step_by_step = false) {
  searchtest::Folder dir;
  dir.write("planar.DIS", matrix);
  const pid_t child = fork();
  if (child == 0) {
    plat::set_thread_count(threads);
    fen::walk_testing.off = step_by_step;
    if (!plat::init_script("D Enter Down Enter Enter") || !plat::change_dir(dir.path())) _exit(9);
    _exit(fen::fenlak());
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << threads << " threads";
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir.path()))
    files[e.path().filename().string()] = vxtest::read_file(e.path().string());
  for (auto& [name, bytes] : files)
    if (name.ends_with(".tsv")) bytes = without_times(bytes);
  return files;
}

TEST(SpeedThreadsSearch, SameFilesOnAnyNumberOfThreads) {
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int n : {9, 64, 120}) {
    const std::string matrix = matrix_file(n, 16u + static_cast<unsigned>(n));
    const auto one = run_on(1, matrix);
    int reports = 0;
    for (const auto& [name, bytes] : one) reports += name.size() > 4 && name.ends_with(".tre");
    EXPECT_GE(reports, n > 9 ? 3 : 1) << n;  // the search moved
    EXPECT_TRUE(one.count("planar.ME")) << n;
    for (int threads : {0, 2, 3, all}) {
      // 0: one thread, every pass step by step.
      const auto many = threads ? run_on(threads, matrix) : run_on(1, matrix, true);
      ASSERT_EQ(many.size(), one.size()) << n << " OTUs, " << threads << " threads";
      for (const auto& [name, bytes] : one) {
        const auto it = many.find(name);
        ASSERT_TRUE(it != many.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name << ", " << n << " OTUs, " << threads << " threads";
      }
    }
  }
}

}  // namespace
