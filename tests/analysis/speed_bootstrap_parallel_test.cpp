// The bootstrap batch run by worker threads against the one-core batch from
// the same state: the same trees looked up and studied, the same files and
// screen, the same keyboard tests, the same generator state afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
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
#include "analysis/variance/covariance.h"
#include "platform/platform.h"
#include "platform/thread_pool.h"
#include "tests/analysis/search_support.h"
#include "tests/analysis/variance_test_data.h"
#include "tests/support/scratch_file_name.h"

namespace {

namespace fs = std::filesystem;
using searchtest::Folder;

struct Scenario {
  const char* name;
  int n, sites;
  unsigned data_seed;
  int16_t distance_type;
  int16_t job;
  float scale;
  int32_t replications;
  int batches;
  const char* keys;  // the script of the first batch
};

// Everything a batch leaves behind that a later step can see.
struct Outcome {
  std::vector<int> statuses;
  std::vector<std::string> replication_lines;
  std::map<std::string, std::string> files;
  std::vector<std::string> screen;
  std::vector<double> next_draws;
  int16_t seed = 0;
  fen::FMatrix d;
  fen::ChMatrix branch, topo;
  float Const = 0;
  size_t marks = 0;
};

std::string screen_row(int row) {
  std::string s;
  for (int c = 0; c < plat::kCols; ++c) {
    s.push_back(static_cast<char>(plat::cell(c, row).ch));
    s.push_back(static_cast<char>(plat::cell(c, row).attr));
  }
  return s;
}

std::string text_of_row(int row) {
  std::string s;
  for (int c = 0; c < plat::kCols; ++c) s.push_back(static_cast<char>(plat::cell(c, row).ch));
  return s;
}

void empty_folder(const Folder& dir) {
  for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
}

// From the data's NJ tree, batches as the search runs them: a better tree
// is adopted and the next batch starts, the sequence of draws going on.
// The summary table's last column is the wall-clock time of each line.
std::string without_times(const fs::path& file) {
  std::string bytes = vxtest::read_file(file.string());
  if (file.extension() != ".tsv") return bytes;
  std::string out;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(at, end - at);
    out += line.substr(0, line.rfind('\t')) + "\n";
    at = end + 1;
  }
  return out;
}

// `threads`: the pool's size, the batch's workers when negative.
Outcome run(const Scenario& sc, int workers, const Folder& dir, int threads = -1) {
  empty_folder(dir);
  vartest::load(vartest::evolved(sc.n, sc.sites, sc.data_seed, 0.12));
  fen::names.clear();
  for (int i = 0; i < sc.n; ++i) fen::names.push_back("otu" + std::to_string(i + 1));
  fen::Imechko = dir.file("boot.SET");
  const vxtest::ScratchFileName scratch(dir.file("fenlak.tmp"));
  fen::DistanceType = sc.distance_type;
  fen::Const = 0.75f;
  fen::JobType = sc.job;
  fen::VarType = sc.job == 4 ? 2 : 4;
  fen::SaveTree = 1;
  fen::Significance = 0.95f;
  fen::Scale = sc.scale;
  fen::number_of_replications = sc.replications;
  fen::seed = -562;
  fen::bootstrap_workers = workers;
  plat::set_thread_count(threads < 0 ? workers : threads);

  EXPECT_TRUE(plat::init_script(sc.keys));
  plat::set_text_attr(0x07);
  plat::clear_screen();
  fen::fill_distances();
  if (sc.job == 4) {
    EXPECT_EQ(fen::save_covariance(), 1);
  }
  fen::grab_NJ();
  fen::NJ_tree();
  fen::free_NJ();
  fen::ripulitura();

  Outcome o;
  for (int b = 0; b < sc.batches; ++b) {
    // A distinct count per batch: its replication line cannot be an older one.
    fen::done_replications = 1000 * (b + 1);
    const int r = fen::look_for_tree();
    o.statuses.push_back(r);
    o.replication_lines.push_back(text_of_row(16));
    if (r == 1) fen::ripulitura();
    if (r == 3) break;
    if (r == 2) {
      EXPECT_TRUE(plat::init_script(""));
    }
  }
  for (const auto& e : fs::directory_iterator(dir.path()))
    o.files[e.path().filename().string()] = without_times(e.path());
  for (int row = 0; row < plat::kRows; ++row) o.screen.push_back(screen_row(row));
  o.d = fen::d;
  o.branch = fen::branch;
  o.topo = fen::topo;
  o.Const = fen::Const;
  o.marks = fen::mark.size();
  o.seed = fen::seed;
  for (int k = 0; k < 20; ++k) o.next_draws.push_back(fen::ran1(&fen::seed));
  fen::bootstrap_workers = 0;
  plat::set_thread_count(0);
  return o;
}

std::string text_only(const std::string& cells) {
  std::string s;
  for (size_t k = 0; k < cells.size(); k += 2) s.push_back(cells[k]);
  return s;
}

void expect_same(const Outcome& one, const Outcome& many, const std::string& what) {
  EXPECT_EQ(many.statuses, one.statuses) << what;
  EXPECT_EQ(many.replication_lines, one.replication_lines) << what;
  ASSERT_EQ(many.files.size(), one.files.size()) << what;
  for (const auto& [name, bytes] : one.files) {
    auto it = many.files.find(name);
    ASSERT_NE(it, many.files.end()) << what << " " << name;
    EXPECT_TRUE(it->second == bytes) << what << " file " << name << " differs";
  }
  for (size_t row = 0; row < one.screen.size(); ++row)
    EXPECT_TRUE(many.screen[row] == one.screen[row]) << what << " screen row " << row << "\n"
                                                     << text_only(one.screen[row]) << "\n"
                                                     << text_only(many.screen[row]);
  EXPECT_EQ(many.seed, one.seed) << what;
  EXPECT_EQ(many.next_draws, one.next_draws) << what;
  EXPECT_EQ(many.d, one.d) << what;
  EXPECT_EQ(many.branch, one.branch) << what;
  EXPECT_EQ(many.topo, one.topo) << what;
  EXPECT_EQ(many.Const, one.Const) << what;
  EXPECT_EQ(many.marks, one.marks) << what;
}

// The replication index (from 1) in a batch's last replication line.
long replication_shown(const std::string& line, int batch) {
  const auto at = line.find("Replication #");
  if (at == std::string::npos) return -1;
  return std::stol(line.substr(at + 13)) - 1000L * (batch + 1);
}

// The class files of the catalogue: a three-digit extension.
bool is_catalogue(const std::string& name) {
  const std::string ext = fs::path(name).extension().string();
  return ext.size() == 4 && std::isdigit(static_cast<unsigned char>(ext[1])) &&
         std::isdigit(static_cast<unsigned char>(ext[2])) &&
         std::isdigit(static_cast<unsigned char>(ext[3]));
}

size_t lines_of(const std::string& text) {
  size_t k = 0;
  for (char c : text) k += c == '\n';
  return k;
}

TEST(SpeedBootstrapParallel, SameRunAsOneCore) {
  const Scenario scenarios[] = {
      {"type 1, job 2", 16, 300, 7, 1, 2, 0.6f, 60, 6, ""},
      {"type 4, job 2", 14, 250, 11, 4, 2, 0.5f, 50, 5, ""},
      {"type 3, job 4 with reports", 12, 200, 5, 3, 4, 0.5f, 30, 4, ""},
      {"type 5, job 2", 18, 400, 3, 5, 2, 0.4f, 40, 4, ""},
      // Its first batch finds a tree better by more than the rounding noise
      // at replication 39.
      {"type 1, job 2, better tree late in a batch", 20, 300, 16, 1, 2, 0.15f, 40, 4, ""},
  };
  Folder dir;
  bool mid_batch = false;
  for (const Scenario& sc : scenarios) {
    const Outcome one = run(sc, 1, dir);
    for (int workers : {0, 2, 3, 8}) {
      const Outcome many = run(sc, workers, dir);
      expect_same(one, many, std::string(sc.name) + ", workers " + std::to_string(workers));
    }
    // A better tree after the first window of replications built ahead
    // (16 with 8 workers) in one of the batches.
    for (size_t b = 0; b < one.statuses.size(); ++b)
      if (one.statuses[b] == 1 && replication_shown(one.replication_lines[b], int(b)) > 16)
        mid_batch = true;
    size_t catalogued = 0;
    for (const auto& [name, bytes] : one.files)
      if (is_catalogue(name)) catalogued += lines_of(bytes);
    EXPECT_GT(catalogued, 3u) << sc.name;  // trees were studied, not only looked up
  }
  EXPECT_TRUE(mid_batch);
}

// A pool with fewer threads than the batch asks for (none but the main
// thread, or one worker for seven): what no worker draws or builds, the main
// thread does, in the same order.
TEST(SpeedBootstrapParallel, FewerThreadsThanWorkers) {
  const Scenario scenarios[] = {
      {"type 1, job 2", 16, 300, 7, 1, 2, 0.6f, 60, 3, ""},
      {"type 3, job 4 with reports", 12, 200, 5, 3, 4, 0.5f, 30, 2, ""},
  };
  Folder dir;
  for (const Scenario& sc : scenarios) {
    const Outcome one = run(sc, 1, dir);
    expect_same(one, run(sc, 4, dir, 1), std::string(sc.name) + ", 4 workers on 1 thread");
    expect_same(one, run(sc, 8, dir, 2), std::string(sc.name) + ", 8 workers on 2 threads");
  }
}

// A batch keeps its workers' storage for the next one; the next batch may
// come with other data, of another size, and runs as on one core all the
// same.
TEST(SpeedBootstrapParallel, StorageKeptFromABatchOfAnotherSize) {
  const Scenario adopting{"adopts in its first batch", 20, 300, 16, 1, 2, 0.15f, 40, 1, ""};
  const Scenario smaller{"type 3, job 4", 12, 200, 5, 3, 4, 0.5f, 30, 4, ""};
  const Scenario larger{"type 4, job 2", 24, 250, 11, 4, 2, 0.5f, 50, 3, ""};
  Folder dir;
  const Outcome smaller_one = run(smaller, 1, dir);
  const Outcome larger_one = run(larger, 1, dir);
  for (int workers : {2, 3, 0}) {
    const std::string what = ", after an adoption at n = 20, workers " + std::to_string(workers);
    ASSERT_EQ(run(adopting, workers, dir).statuses, std::vector<int>{1});
    expect_same(smaller_one, run(smaller, workers, dir), smaller.name + what);
    ASSERT_EQ(run(adopting, workers, dir).statuses, std::vector<int>{1});
    expect_same(larger_one, run(larger, workers, dir), larger.name + what);
  }
}

TEST(SpeedBootstrapParallel, InterruptAtAKnownReplication) {
  Folder dir;
  // The N-th keyboard test sees Esc: N - 1 replications done on either path.
  for (int N : {1, 2, 9, 37}) {
    const std::string keys = "!" + std::to_string(N) + ":Esc y";
    const Scenario sc{"interrupt", 16, 300, 21, 1, 2, 0.3f, 60, 3, keys.c_str()};
    const Outcome one = run(sc, 1, dir);
    ASSERT_EQ(one.statuses.at(0), 2) << N;
    if (N > 1) {
      EXPECT_EQ(replication_shown(one.replication_lines[0], 0), N - 1) << N;
    }
    for (int workers : {0, 4}) {
      const Outcome many = run(sc, workers, dir);
      expect_same(one, many,
                  "interrupt at " + std::to_string(N) + ", workers " + std::to_string(workers));
    }
  }
}

TEST(SpeedBootstrapParallel, NoKeyAnsweredNoInterrupt) {
  // Esc answered "no": the batch goes on, the key tests keep their count.
  Folder dir;
  const Scenario sc{"declined", 16, 300, 21, 1, 2, 0.3f, 40, 2, "!5:Esc n !30:Esc y"};
  const Outcome one = run(sc, 1, dir);
  ASSERT_EQ(one.statuses.at(0), 2);
  // The second Esc counts its tests from when the first one was answered.
  EXPECT_EQ(replication_shown(one.replication_lines[0], 0), 34);
  const Outcome many = run(sc, 6, dir);
  expect_same(one, many, "declined");
}

std::atomic<int> timer_on_worker{0};
std::atomic<int> timer_on_main{0};

void count_timer(int) {
  if (gettid() == getpid())
    ++timer_on_main;
  else
    ++timer_on_worker;
}

// Every worker holds off the screen painter's timer signal, whatever the
// thread that starts them does; so the kernel can only ever hand it to the
// thread that owns the screen.
TEST(SpeedBootstrapParallel, WorkersHoldOffThePainterTimer) {
  plat::set_thread_count(4);
  const auto main_thread = std::this_thread::get_id();
  std::vector<int> blocked(6, -1);
  {
    plat::JobSet jobs(6, [&](int slot) {
      // A job not begun when it is waited for runs on the waiting thread.
      if (std::this_thread::get_id() == main_thread) return;
      sigset_t now;
      pthread_sigmask(SIG_BLOCK, nullptr, &now);
      blocked[static_cast<size_t>(slot)] = sigismember(&now, SIGALRM);
    });
    for (int slot = 0; slot < 6; ++slot) jobs.submit(slot);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int slot = 0; slot < 6; ++slot) jobs.wait_for(slot);
  }
  plat::set_thread_count(0);
  int on_workers = 0;
  for (int b : blocked) {
    if (b < 0) continue;
    ++on_workers;
    EXPECT_EQ(b, 1);
  }
  EXPECT_GT(on_workers, 0);
  sigset_t here;
  pthread_sigmask(SIG_BLOCK, nullptr, &here);
  EXPECT_EQ(sigismember(&here, SIGALRM), 0);  // the main thread takes it as before
}

// A parallel batch with the painter's timer ticking all through it: the same
// batch as on one core, and no tick handled on a worker.
TEST(SpeedBootstrapParallel, SameRunWithThePainterTimerTicking) {
  Folder dir;
  const Scenario sc{"timer", 16, 300, 7, 1, 2, 0.6f, 60, 3, ""};
  const Outcome one = run(sc, 1, dir);

  struct sigaction sa {
  }, old{};
  sa.sa_handler = count_timer;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
  itimerval every{};
  every.it_interval.tv_usec = 200;
  every.it_value.tv_usec = 200;
  setitimer(ITIMER_REAL, &every, nullptr);
  timer_on_worker = 0;
  timer_on_main = 0;

  const Outcome many = run(sc, 4, dir);

  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_GT(timer_on_main.load(), 0);
  EXPECT_EQ(timer_on_worker.load(), 0);
  expect_same(one, many, "timer ticking");
}

}  // namespace
