// The catalogue held in memory against the catalogue read from its files:
// the same answers, the same distance classes and the same files, through
// new trees, repeats, finished neighbourhoods and resets of the reference.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/search/search_control.h"
#include "analysis/search/topology_catalogue.h"
#include "analysis/trees/canonical_topology.h"
#include "tests/analysis/search_support.h"

namespace {

struct Lookups {
  std::vector<int> answers, classes;
  std::map<std::string, std::string> files;
};

void put(int n, const searchtest::Edges& t, unsigned labels) {
  searchtest::put_tree(n, t, labels);
  fen::make_topo();
}

Lookups run(int n, const std::vector<searchtest::Edges>& pool, bool held, unsigned seed) {
  searchtest::Folder dir;
  searchtest::start(n, dir, "DATA.SET");
  fen::topo_ME.clear();
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  Lookups out;
  auto reset = [&] {
    fen::kill_the_witnesses();
    put(n, pool[pick(rng)], static_cast<unsigned>(rng()));
    fen::store_topo(0);
    fen::topo_ME = fen::topo;
  };
  reset();
  for (int step = 1; step <= 240; ++step) {
    if (step % 80 == 0) reset();
    fen::Dt_2_Done = step > 120 && step < 160 ? 1 : 0;
    put(n, pool[pick(rng)], static_cast<unsigned>(rng()));
    if (held) {
      const fen::ReferenceRows ref = fen::reference_rows();
      out.answers.push_back(fen::is_this_a_new_tree_known(fen::distance_to(ref, fen::topo, n),
                                                          fen::topology_key(fen::topo, n)));
    } else {
      out.answers.push_back(fen::is_this_a_new_tree());
    }
    out.classes.push_back(fen::Dt);
    // A candidate studied records its topology once more, as the search does.
    if (out.answers.back() && step % 3 == 0) fen::store_topo(fen::Dt);
  }
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    out.files[e.path().filename().string()] = vxtest::read_file(e.path().string());
  return out;
}

TEST(SpeedCatalogueMemory, SameAnswersAndFilesAsTheFiles) {
  std::mt19937 rng(2412);
  for (int n : {4, 5, 7, 9, 16}) {
    std::vector<searchtest::Edges> pool;
    for (int k = 0; k < 14; ++k) pool.push_back(searchtest::random_tree(n, rng));
    const unsigned seed = static_cast<unsigned>(rng());
    const Lookups files = run(n, pool, false, seed);
    const Lookups held = run(n, pool, true, seed);
    EXPECT_EQ(held.answers, files.answers) << n;
    EXPECT_EQ(held.classes, files.classes) << n;
    EXPECT_EQ(held.files, files.files) << n;
    int found = 0;
    for (std::size_t k = 0; k < files.answers.size(); ++k)
      found += files.answers[k] == 0 && files.classes[k] > 0;
    EXPECT_GT(found, 10) << n;  // repeats were recognised, not only recorded
  }
}

// A class file left from before (the reset deletes only classes up to 998)
// is read once and its topologies count as known.
TEST(SpeedCatalogueMemory, FileFromBeforeIsKnown) {
  const int n = 7;
  std::mt19937 rng(9);
  const searchtest::Edges me = searchtest::random_tree(n, rng);
  const searchtest::Edges other = searchtest::random_tree(n, rng);
  searchtest::Folder dir;
  searchtest::start(n, dir, "DATA.SET");
  put(n, me, 0);
  fen::store_topo(0);
  put(n, other, 0);
  const int dt = fen::d_t();
  ASSERT_GT(dt, 0);
  fen::store_topo(dt);
  fen::forget_catalogue();
  put(n, other, 5);
  EXPECT_EQ(fen::is_this_a_new_tree_known(fen::distance_to(fen::reference_rows(), fen::topo, n),
                                          fen::topology_key(fen::topo, n)),
            0);
  EXPECT_EQ(fen::Dt, dt);
}

}  // namespace
