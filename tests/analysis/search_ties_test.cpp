// The search on data where many trees have the same S: it ends, adopts a
// small real improvement, and never takes back a tree it has left.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_matrix_file.h"
#include "analysis/search/adopted_trees.h"
#include "analysis/search/candidate_evaluation.h"
#include "analysis/search/difference_test.h"
#include "analysis/search/neighbourhoods.h"
#include "analysis/search/search_control.h"
#include "analysis/trees/neighbor_joining.h"
#include "platform/platform.h"
#include "tests/analysis/search_support.h"
#include "tests/analysis/variance_test_data.h"

namespace {

using namespace searchtest;

void write_matrix(const Folder& dir) {
  std::FILE* f = std::fopen(dir.file("data.DIS").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fen::name_set = "ties";
  ASSERT_TRUE(fen::write_distance_to(f));
  std::fclose(f);
}

// Adoptions of the distance-matrix search until no neighbour is better;
// -1 when it has not ended after `cap` adoptions.
int adoptions_to_the_end(int cap) {
  for (int adopted = 1; adopted <= cap; ++adopted) {
    fen::ripulitura();
    int r = fen::look_for_dt_2();
    if (r == 1) continue;
    r = fen::look_for_dt_4();
    if (r == 1) continue;
    return adopted;
  }
  return -1;
}

// The distances of a data set in d, its names, and the matrix file.
void matrix_data(const Folder& dir, const std::vector<std::vector<double>>& m) {
  start(static_cast<int>(m.size()), dir);
  fen::OnlyMatrix = 1;
  fen::VarType = 4;
  put_d(m);
  write_matrix(dir);
}

void sequence_data(const Folder& dir, const std::vector<std::string>& x) {
  vartest::load(x);
  const int n = static_cast<int>(x.size());
  fen::names.clear();
  for (int i = 0; i < n; ++i) fen::names.push_back("otu" + std::to_string(i + 1));
  fen::Imechko = dir.file("data.DIS");
  fen::OnlyMatrix = 1;
  fen::VarType = 4;
  vartest::jc_distances(x);
  write_matrix(dir);
}

std::vector<std::vector<double>> equal_distances(int n, double value) {
  std::vector<std::vector<double>> m(n, std::vector<double>(n, value));
  for (int i = 0; i < n; ++i) m[i][i] = 0;
  return m;
}

// The smallest S among the trees at distance 2 and 4 from the tree in
// branch: one interchange, and two on different edges (every distance-4
// tree of two branches that do not meet, and most of those that do).
double best_neighbour_S() {
  const int n = fen::number_of_OTU;
  const SplitSet here = splits_now();
  const Edges tree = edges_from_splits(n, here);
  double best = 1e30;
  for (const Edges& one : interchanges(n, tree)) {
    put_tree(n, one);
    best = std::min(best, S_of_branch());
    for (const Edges& two : interchanges(n, one)) {
      if (distance(splits_of(n, two), here) != 4) continue;
      put_tree(n, two);
      best = std::min(best, S_of_branch());
    }
  }
  put_tree(n, tree);
  return best;
}

struct TiedCase {
  const char* name;
  std::function<void(const Folder&)> data;
  int most_adoptions;
};

// Each of these was adopting tree after tree of the same S without end.
TEST(SearchTies, TiedDataEndAtATreeNoNeighbourBeats) {
  const TiedCase cases[] = {
      {"five OTUs all at 0.1", [](const Folder& f) { matrix_data(f, equal_distances(5, 0.1)); }, 1},
      {"star of 14 sequences",
       [](const Folder& f) { sequence_data(f, vartest::star_sequences(14, 500, 1, 5)); }, 1},
      {"30 low-divergence sequences",
       [](const Folder& f) { sequence_data(f, vartest::evolved(30, 500, 12, 0.0015)); }, 20},
  };
  for (const TiedCase& c : cases) {
    Folder dir;
    ASSERT_TRUE(plat::init_script(""));
    c.data(dir);
    fen::grab_NJ();
    fen::NJ_tree();
    fen::free_NJ();
    const int adoptions = adoptions_to_the_end(300);
    EXPECT_GE(adoptions, 1) << c.name;
    EXPECT_LE(adoptions, c.most_adoptions) << c.name;
    ASSERT_EQ(inconsistency(), "") << c.name;
    const double s = S_of_branch();
    EXPECT_GE(best_neighbour_S(), s - fen::adoption_tolerance()) << c.name;
  }
}

// Path distances of the five-OTU tree (0 1)2(3 4) whose edge between the
// cherry of 0 and 1 and the node of 2 is very short: the neighbours that
// break that edge are worse by a few 1e-4 of S only.
TEST(SearchTies, SmallRealImprovementIsAdopted) {
  Folder dir;
  ASSERT_TRUE(plat::init_script(""));
  const Edges best = {{0, 5}, {1, 5}, {5, 6}, {2, 6}, {6, 7}, {3, 7}, {4, 7}};
  matrix_data(dir, tree_distances(5, best, {0.1, 0.1, 0.0002, 0.1, 0.1, 0.1, 0.1}));
  put_tree(5, best);
  const double s_best = S_of_branch();
  // Start from the neighbour that moves OTU 2 next to OTU 0.
  const Edges start_tree = {{0, 6}, {1, 5}, {5, 6}, {2, 6}, {5, 7}, {3, 7}, {4, 7}};
  put_tree(5, start_tree);
  const double s_start = S_of_branch();
  ASSERT_GT(s_start - s_best, 1e-6 * s_best);
  ASSERT_LT(s_start - s_best, 1e-3 * s_best) << (s_start - s_best) / s_best;
  EXPECT_EQ(adoptions_to_the_end(10), 2);
  EXPECT_EQ(splits_now(), splits_of(5, best));
}

TEST(SearchTies, ATreeLeftIsNotAdoptedAgain) {
  Folder dir;
  ASSERT_TRUE(plat::init_script(""));
  std::mt19937 rng(4);
  const auto trees = all_trees(6);
  matrix_data(dir, noisy_distances(6, trees[0], rng, 0.0));
  fen::JobType = 2;
  put_tree(6, trees[0]);
  fen::ripulitura();
  const double s_first = fen::S_ME;
  // A worse tree adopted after it: the first is clearly better again.
  const Edges worse = interchanges(6, trees[0])[0];
  put_tree(6, worse);
  fen::ripulitura();
  ASSERT_GT(fen::S_ME - s_first, 100 * fen::adoption_tolerance());
  put_tree(6, trees[0]);
  fen::Dt = 2;
  EXPECT_EQ(fen::study_this_tree(), 0);
  EXPECT_LT(fen::D, -fen::adoption_tolerance());
  // A new search may take it again.
  fen::forget_adopted_trees();
  EXPECT_EQ(fen::study_this_tree(), 1);
}

}  // namespace
