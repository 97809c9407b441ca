#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/search/candidate_evaluation.h"
#include "analysis/search/difference_test.h"
#include "analysis/search/given_tree_job.h"
#include "analysis/trees/topology_files.h"
#include "analysis/trees/tree_report.h"
#include "analysis/variance/covariance.h"
#include "tests/analysis/search_support.h"
#include "tests/analysis/variance_test_data.h"
#include "tests/support/scratch_file_name.h"
#include "uikit/answers.h"

namespace {

using namespace searchtest;

// The trees as Newick text too.
const char kTruthText[] = "((otu1,otu2),otu3,(otu4,(otu5,otu6)));";
// One interchange away: 1 and 2 swapped around the first interior branch.
const Edges kNeighbour = {{0, 6}, {2, 6}, {1, 7}, {3, 8}, {4, 9}, {5, 9}, {6, 7}, {7, 8}, {8, 9}};
const char kNeighbourText[] = "((otu1,otu3),otu2,(otu4,(otu5,otu6)));";

std::vector<std::string> told;
void tell(std::string_view m) {
  told.emplace_back(m);
}
int no_menu(const kit::MEN*) {
  return 0;
}
int no(std::string_view) {
  return 0;
}
void no_pick(std::string& p) {
  p.clear();
}
std::string no_line(std::string_view) {
  return "";
}
[[noreturn]] void no_memory() {
  std::abort();
}
const kit::Answers kAnswers = {no_menu, no, tell, no_pick, no_line, no_memory};

// Lines of the report file at `path` from its status line on, CR LF kept.
std::string status_lines(const std::string& path) {
  const std::string text = vxtest::read_file(path);
  const std::size_t at = text.find("D \xF1 sd(D)");
  return at == std::string::npos ? "" : text.substr(at, text.find("\r\n", text.find("Topo")) - at);
}

class GivenTree : public ::testing::Test {
 protected:
  Folder dir;
  vxtest::ScratchFileName scratch;
  void SetUp() override {
    load_six(dir);
    scratch.point(dir.file("fenlak.tmp"));
    fen::Significance = 0.95f;
    fen::JobType = 7;
    told.clear();
    kit::set_answers(&kAnswers);
  }
  void TearDown() override { kit::set_answers(nullptr); }

  void save_me(const Edges& me) {
    put_tree(6, me);
    ASSERT_EQ(fen::write_ME(), 1);
  }
  // The job on the tree of `text`: 1 when its report was written.
  int given(const std::string& text) {
    dir.write("given.nwk", text);
    fen::ChMatrix codes;
    std::vector<std::string> why;
    EXPECT_EQ(fen::read_given_tree(dir.file("given.nwk"), codes, why), 1) << text;
    return fen::test_given_tree(codes);
  }
};

TEST_F(GivenTree, TheMeTreeItselfGivesDZeroInEveryForm) {
  fen::VarType = 2;
  ASSERT_EQ(fen::save_covariance(), 1);
  save_me(kTruth);
  int serial = 0;
  for (const char* text : {kTruthText, "(((otu1,otu2),otu3),(otu4,(otu5,otu6)));",
                           "((OTU6,otu5),Otu4,(otu3,(otu2:0.1,otu1)));"}) {
    ASSERT_EQ(given(text), 1) << text;
    EXPECT_EQ(fen::D, 0.0f) << text;
    EXPECT_EQ(fen::sD, 0.0f) << text;
    EXPECT_EQ(fen::Dt, 0) << text;
    // No difference is no evidence against the tree.
    EXPECT_EQ(status_lines(fen::report_name(serial++)),
              "D \xF1 sd(D) (Significance) = 0.000000 \xF1 0.000000 (0.000000%: Non-significant "
              "at 95% level!)\r\nTopological distance = 0 ")
        << text;
  }
  // Only the result is told, once per tree.
  EXPECT_EQ(told, std::vector<std::string>(3,
                                           " D = 0.000000, sD = 0.000000 (0%): not significant "
                                           "at 95% "));
}

// Sharing only {otu5 otu6} with both trees above: at distance 4 of either.
const Edges kFar = {{0, 6}, {3, 6}, {2, 7}, {1, 8}, {4, 9}, {5, 9}, {6, 7}, {7, 8}, {8, 9}};
const char kFarText[] = "((otu1,otu4),otu3,(otu2,(otu5,otu6)));";

// Job 4's judgement of the same tree as a candidate of the search around the
// same ME tree: the same D, sD, confidence, decision and report lines.
TEST_F(GivenTree, CandidatesAsJobFourJudgesThem) {
  // The ME tree is the better of the two on these data, as the search has it.
  put_tree(6, kTruth);
  const double s_truth = S_of_branch();
  put_tree(6, kNeighbour);
  const bool truth_better = s_truth < S_of_branch();
  const Edges& me = truth_better ? kTruth : kNeighbour;
  struct Candidate {
    const Edges& tree;
    const char* text;
    int dt;
  };
  // The first is one interchange away from the ME tree.
  const Candidate candidates[] = {
      {truth_better ? kNeighbour : kTruth, truth_better ? kNeighbourText : kTruthText, 2},
      {kFar, kFarText, 4}};
  int significant = 0, not_significant = 0;
  for (int var_type : {2, 1})
    for (float level : {0.80f, 0.99f})
      for (const Candidate& c : candidates) {
        fen::VarType = static_cast<int16_t>(var_type);
        fen::Significance = level;
        ASSERT_EQ(fen::save_covariance(), 1);
        save_me(me);
        const int32_t given_serial = fen::number_of_saved_trees;
        fen::JobType = 7;
        ASSERT_EQ(given(c.text), 1);
        const float D = fen::D, sD = fen::sD, Prob = fen::Prob;
        EXPECT_EQ(fen::Dt, c.dt);

        // The search adopts the ME tree by reporting it, then studies the candidate.
        put_tree(6, me);
        fen::FirstTree = 1;
        ASSERT_EQ(fen::save_detailed_tree(), 1);
        fen::FirstTree = 0;
        fen::number_of_examined_trees = fen::number_of_good_trees = 1;
        put_tree(6, c.tree);
        fen::Dt = static_cast<int16_t>(c.dt);
        fen::JobType = 4;
        fen::SaveTree = 1;
        fen::Save_2_4 = 0;
        const int32_t candidate_serial = fen::number_of_saved_trees;
        ASSERT_EQ(fen::study_this_tree(), 0);
        const std::string label = std::string(c.text) + " " + std::to_string(var_type);
        // The same sums over other row orders: equal to the last bits of float.
        EXPECT_NEAR(D, fen::D, 2e-6 * fen::S_ME) << label;
        EXPECT_NEAR(sD, fen::sD, 1e-5 * fen::sD) << label;
        EXPECT_FLOAT_EQ(Prob, fen::Prob) << label;
        EXPECT_GT(fen::D, 0.0f);
        EXPECT_GT(fen::sD, 0.0f);
        const int decision = fen::is_significant(Prob, level);
        EXPECT_EQ(decision, fen::is_significant(fen::Prob, level)) << label;
        ++(decision ? significant : not_significant);
        const std::string job4 = status_lines(fen::report_name(candidate_serial));
        ASSERT_FALSE(job4.empty());
        EXPECT_EQ(status_lines(fen::report_name(given_serial)), job4) << label << " " << level;
      }
  EXPECT_GT(significant, 0);
  EXPECT_GT(not_significant, 0);
}

TEST_F(GivenTree, TopologicalDistanceAsTheSearchCountsIt) {
  fen::VarType = 2;
  ASSERT_EQ(fen::save_covariance(), 1);
  save_me(kTruth);
  // Sharing only {otu5 otu6}: two of three splits differ.
  ASSERT_EQ(given("((otu1,otu4),otu3,(otu2,(otu5,otu6)));"), 1);
  EXPECT_EQ(fen::Dt, 4);
  ASSERT_EQ(given("((otu1,otu5),otu3,(otu2,(otu4,otu6)));"), 1);
  EXPECT_EQ(fen::Dt, 6);
}

TEST_F(GivenTree, WithoutAnMeTreeTheNjTreeIsTheYardstickAndSaidSo) {
  fen::VarType = 2;
  ASSERT_EQ(fen::save_covariance(), 1);
  // No tree saved at all: the NJ tree of the distances, saved as the NJ file.
  ASSERT_EQ(given(kNeighbourText), 1);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], " No ME tree is saved: the given tree is measured against a new NJ tree ");
  ASSERT_EQ(fen::read_NJ(), 1);
  const SplitSet nj = splits_now();
  const float first_D = fen::D;
  // With the NJ file there, the same tree again against it.
  told.clear();
  ASSERT_EQ(given(kNeighbourText), 1);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], " No ME tree is saved: the given tree is measured against the NJ tree ");
  EXPECT_EQ(fen::D, first_D);
  EXPECT_EQ(fen::Dt, distance(nj, splits_of(6, kNeighbour)));
}

TEST_F(GivenTree, BadFilesAreRefusedWithTheirReasons) {
  struct Case {
    const char* what;
    const char* text;  // null: no such file
    std::vector<std::string> why;
  };
  const Case cases[] = {
      {"unbalanced parentheses",
       "((otu1,otu2),otu3,(otu4,(otu5,otu6));",
       {"The tree file t.nwk: the ';' at line 1, column 37 comes before the '(' at line 1, column "
        "1 is closed"}},
      {"an empty file", "", {"The tree file t.nwk: holds no tree"}},
      {"unknown name",
       "((otu1,otu2),otu3,(otu4,(otu5,human)));",
       {"The tree of t.nwk does not fit the data set:", "Not in the data set: human",
        "Missing from the tree: otu6"}},
      {"a tree of other names",
       "((a,b),c,(d,(e,f)));",
       {"The tree of t.nwk does not fit the data set:", "Not in the data set: a, b, c, d, e, f",
        "Missing from the tree: otu1, otu2, otu3, otu4, otu5, otu6"}},
      {"a name twice",
       "((otu1,otu2),otu3,(otu4,(otu5,otu2)));",
       {"The tree of t.nwk does not fit the data set:", "Missing from the tree: otu6",
        "Named twice in the tree: otu2"}},
      {"a polytomy",
       "((otu1,otu2,otu3),otu4,(otu5,otu6));",
       {"The tree of t.nwk does not fit the data set:",
        "The tree is not binary: one node joins 4 branches, to the groups of otu1, otu2, otu3, "
        "otu4",
        "The method needs binary trees: resolve the tree and try again"}},
      {"a report of the program",
       "6 sequences \r\n1 otu1\r\n",
       {"The file t.nwk is a tree report, not a Newick tree:",
        "choose its Newick twin (.nwk), or a Newick file"}},
      {"a NEXUS file of other names",
       "#NEXUS\nbegin trees;\ntree t = (a,b,c);\nend;\n",
       {"The tree of t.nwk does not fit the data set:", "Not in the data set: a, b, c",
        "Missing from the tree: otu1, otu2, otu3, otu4, otu5, otu6"}},
      {"a NEXUS file without trees",
       "#NEXUS\nbegin taxa;\nend;\n",
       {"The tree file t.nwk: a NEXUS file without a tree in a TREES block"}},
      {"no such file",
       nullptr,
       {"The tree file t.nwk cannot be opened: No such file or directory"}},
  };
  for (const Case& c : cases) {
    std::remove(dir.file("t.nwk").c_str());
    if (c.text) dir.write("t.nwk", c.text);
    fen::ChMatrix codes;
    std::vector<std::string> why;
    EXPECT_EQ(fen::read_given_tree(dir.file("t.nwk"), codes, why), 0) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
  }
}

}  // namespace
