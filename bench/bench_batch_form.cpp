// fenlak's command-line form against the screen's run (headless, on a key
// script) on the same work: the ratio of the two is the form's own cost.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/analysis/variance_test_data.h"

namespace {

namespace fs = std::filesystem;

// Each workload is measured twice, once driven by a key script and once by command-line arguments.
// Both benchmarks of a pair build their input with the same generator, sizes and fixed seeds, so
// the times differ only by the way the program is driven. The files are written before the timed
// loop, which then runs the whole program through the shell, so process start and file reading
// count.
const std::string kBin = VX_BIN_DIR;

std::string folder(const char* name) {
  // mkdtemp overwrites the six X's in place, so the string must be writable and ends up holding
  // the folder's name.
  std::string tmpl = (fs::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
  return mkdtemp(tmpl.data()) ? tmpl : fs::temp_directory_path().string();
}

// Points in six dimensions: a matrix whose search adopts several trees.
void write_matrix(const std::string& path, int n) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::array<double, 6>> x(static_cast<size_t>(n));
  for (auto& p : x)
    for (double& c : p) c = unit(rng);
  std::ofstream out(path);
  out << "points\n" << n << ", 0,\n";
  for (int i = 0; i < n; ++i) out << "otu" << i + 1 << "\n";
  // Lower triangle without the diagonal: row i holds i distances, so n = 100 gives 4950 values and
  // the first OTU has no row.
  for (int i = 1; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      double s = 0;
      for (int k = 0; k < 6; ++k) s += (x[i][k] - x[j][k]) * (x[i][k] - x[j][k]);
      // Coordinates lie in [0, 1), so a distance stays below sqrt(6), about 2.45, and the text
      // takes 10 characters at most.
      char v[32];
      std::snprintf(v, sizeof v, " %f,", std::sqrt(s));
      out << v;
    }
    out << "\n";
  }
}

void write_fasta(const std::string& path, int n, int sites) {
  const auto otus = vartest::evolved(n, sites, 11, 0.08);
  std::ofstream out(path);
  for (int i = 0; i < n; ++i) out << ">s" << i + 1 << "\n" << otus[i] << "\n";
}

void run(benchmark::State& state, const std::string& dir, const std::string& args) {
  const std::string cmd =
      "cd '" + dir + "' && PATH='" + kBin + "':$PATH fenlak " + args + " >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError(("failed: " + cmd).c_str());
}

void keys(const std::string& dir, const char* text) {
  // The temporary stream closes at the end of the statement, so the script is complete on disk
  // before run() starts the program.
  std::ofstream(dir + "/keys.txt") << text << "\n";
}

void BM_MatrixSearch_Screen(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; later calls rewrite the same folder.
  static const std::string dir = folder("batch_matrix_screen");
  write_matrix(dir + "/PTS.DIS", 100);
  keys(dir, "D Enter Down Enter y Enter");
  run(state, dir, "--keys=keys.txt");
}
void BM_MatrixSearch_Command(benchmark::State& state) {
  static const std::string dir = folder("batch_matrix_command");
  write_matrix(dir + "/PTS.DIS", 100);
  run(state, dir, "-q -j search PTS.DIS");
}
void BM_Job2_Screen(benchmark::State& state) {
  static const std::string dir = folder("batch_job2_screen");
  write_fasta(dir + "/ALN.SET", 40, 600);
  // The picker lists .. and ALN.SET: the alignment is the second.
  keys(dir, "Enter Down Enter y Enter y Q Enter n n Up Enter y n Esc Enter");
  run(state, dir, "--keys=keys.txt");
}
void BM_Job2_Command(benchmark::State& state) {
  static const std::string dir = folder("batch_job2_command");
  write_fasta(dir + "/ALN.SET", 40, 600);
  run(state, dir, "-q -j search --strategy=neighbourhoods ALN.SET");
}

// Wall time is used because the work happens in a child process, whose CPU time this process's own
// clock would miss.
BENCHMARK(BM_MatrixSearch_Screen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_MatrixSearch_Command)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Job2_Screen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Job2_Command)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
