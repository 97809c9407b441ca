// Job 4 with the standard errors of its candidates summed on the pool while
// the pass makes the next candidates: every file, every snapshot taken in
// the middle of the search, the screen at an interrupt and at the end the
// same on 1, 2 and all threads.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "analysis/driver/job_flow.h"
#include "analysis/search/waiting_tests.h"
#include "platform/platform.h"
#include "platform/thread_pool.h"
#include "tests/analysis/variance_test_data.h"

namespace {

namespace fs = std::filesystem;

struct JobRun {
  int status = -1;
  long waited = 0;
  std::map<std::string, std::string> files;  // the screen file among them
};

bool has_time_of_day(const std::string& line) {
  auto digit = [&line](std::size_t k) {
    return std::isdigit(static_cast<unsigned char>(line[k])) != 0;
  };
  for (std::size_t k = 0; k + 8 <= line.size(); ++k)
    if (digit(k) && digit(k + 1) && line[k + 2] == ':' && digit(k + 3) && digit(k + 4) &&
        line[k + 5] == ':' && digit(k + 6) && digit(k + 7))
      return true;
  return false;
}

// The folder's name, and the date and time of day (the summary table's last
// column, the digits of a screen line that shows a time) change from run
// to run; nothing else may.
std::string without_times(const std::string& name, std::string text, const std::string& folder) {
  std::string upper = folder;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const std::string& f : {folder, upper})
    for (std::size_t at = text.find(f); at != std::string::npos; at = text.find(f, at))
      text.replace(at, f.size(), std::string(f.size(), '#'));
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (name.ends_with(".tsv")) {
      line = line.substr(0, line.rfind('\t'));
    } else if (has_time_of_day(line)) {
      for (char& ch : line)
        if (std::isdigit(static_cast<unsigned char>(ch))) ch = '#';
    }
    out += line + "\n";
    at = end + 1;
  }
  return out;
}

// The screen's job 4 on DATA.SET in a fresh folder, in a process of its own.
JobRun run_job4(const std::string& data, const std::string& keys, int threads) {
  vartest::Folder dir;
  {
    std::ofstream(dir.path / "DATA.SET", std::ios::binary) << data;
    std::ofstream(dir.path / "keys.txt") << keys;
  }
  const std::string waited = (dir.path / "waited.txt").string();
  const pid_t child = fork();
  if (child == 0) {
    if (!plat::change_dir(dir.path.string())) _exit(9);
    setenv("PATH", (std::string(VX_BIN) + ":" + std::getenv("PATH")).c_str(), 1);
    std::string a0 = "fenlak", a1 = "--keys=keys.txt", a2 = "--screen=screen.txt",
                a3 = "--screen-attrs";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    int argc = 4;
    plat::init(argc, argv);
    plat::set_thread_count(threads);
    std::atexit([] {
      if (std::FILE* f = std::fopen("waited.txt", "w")) {
        std::fprintf(f, "%ld", fen::tests_that_waited());
        std::fclose(f);
      }
    });
    std::exit(fen::fenlak());
  }
  JobRun r;
  int status = -1;
  waitpid(child, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  for (const auto& e : fs::directory_iterator(dir.path)) {
    const std::string name = e.path().filename().string();
    if (name == "keys.txt") continue;
    if (name == "waited.txt") {
      r.waited = std::atol(vxtest::read_file(e.path()).c_str());
      continue;
    }
    r.files[name] = without_times(name, vxtest::read_file(e.path()), dir.path.string());
  }
  return r;
}

std::string fasta(const std::vector<std::string>& otus) {
  std::string text;
  for (std::size_t i = 0; i < otus.size(); ++i)
    text += ">otu" + std::to_string(i + 1) + "\r\n" + otus[i] + "\r\n";
  return text;
}

int reports_of_kind(const JobRun& r, const std::string& kind) {
  int count = 0;
  for (const auto& [name, bytes] : r.files)
    if (name.ends_with(".tsv"))
      for (std::size_t at = bytes.find("\t" + kind + "\t"); at != std::string::npos;
           at = bytes.find("\t" + kind + "\t", at + 1))
        ++count;
  return count;
}

TEST(SpeedWaitingTests, SameFilesAndScreensOnAnyNumberOfThreads) {
  const int all = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  // Sequence data, the file, reports deleted, complete deletion, nucleotides;
  // job 4 saving its candidates, its dialogs, the neighbourhoods, NJ anew.
  const std::string job4 = "Enter Down Enter y Enter y A Enter Enter Enter y n n Up Enter y ";
  struct Case {
    const char* what;
    std::string data;
    std::string keys;
    int adopted;  // temporary ME trees after the first, at least
  };
  const Case kCases[] = {
      // Candidates not rejected: their reports come from tests that waited.
      {"example, snapshots in the passes",
       vxtest::read_file(std::string(VX_SOURCE) + "/examples/CYTB12.SET"),
       job4 + "!2:snap a !7:snap b !30:snap c n Esc Enter", 0},
      // A search that moves: every adoption settles the tests before it.
      {"evolved, snapshots in the passes", fasta(vartest::evolved(20, 100, 3u, 0.12)),
       job4 + "!3:snap a !40:snap b !150:snap c n Esc Enter", 1},
      {"evolved, interrupted", fasta(vartest::evolved(20, 100, 3u, 0.12)),
       job4 + "!90:snap before !1:Esc snap question y snap after", 0},
  };
  for (const Case& c : kCases) {
    const JobRun one = run_job4(c.data, c.keys, 1);
    EXPECT_EQ(one.waited, 0) << c.what;
    ASSERT_TRUE(one.files.count("screen.txt")) << c.what;
    EXPECT_GE(reports_of_kind(one, "temporary ME"), 1 + c.adopted) << c.what;
    for (int threads : {2, all}) {
      const JobRun many = run_job4(c.data, c.keys, threads);
      EXPECT_GT(many.waited, 0) << c.what << ", " << threads << " threads";
      EXPECT_EQ(many.status, one.status) << c.what << ", " << threads << " threads";
      ASSERT_EQ(many.files.size(), one.files.size()) << c.what << ", " << threads << " threads";
      for (const auto& [name, bytes] : one.files) {
        const auto it = many.files.find(name);
        ASSERT_TRUE(it != many.files.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name << ", " << c.what << ", " << threads << " threads";
      }
    }
  }
}

}  // namespace
