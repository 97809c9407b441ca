/*
 * Tests how a candidate tree is judged against the temporary ME tree: the difference D of their S
 * values, its standard error from the covariance scratch file, the confidence level, and what is
 * then counted, saved and shown. The fixture loads six OTUs and sorts two neighbouring trees into
 * better and worse by S. Each study needs me_then_candidate first, which records the ME tree and
 * leaves the candidate as the current tree for study_this_tree. Tests that need a standard error
 * set VarType and call save_covariance before that. Settings and counters are globals of fen, so
 * each test sets those it relies on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/search/candidate_evaluation.h"
#include "analysis/search/difference_test.h"
#include "analysis/trees/least_squares.h"
#include "analysis/trees/tree_report.h"
#include "analysis/variance/covariance.h"
#include "platform/platform.h"
#include "tests/analysis/search_support.h"
#include "tests/analysis/variance_test_data.h"
#include "tests/support/scratch_file_name.h"

namespace {

using namespace searchtest;

// {0 2} and {0 1 2 3}... : a neighbour of the truth (0 and 2 swapped around).
const Edges kOther = {{0, 6}, {2, 6}, {1, 7}, {3, 8}, {4, 9}, {5, 9}, {6, 7}, {7, 8}, {8, 9}};

// c'Vc of the upper triangle of l_y, read from the scratch file here.
double quadratic_form(const std::string& bytes, int n, int var_type) {
  // Coefficients in the order (0,1), (0,2) and so on, the order in which the file is read; six
  // OTUs give 15.
  std::vector<double> c;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) c.push_back(fen::l_y[i][j]);
  const size_t m = c.size();
  double s = 0;
  // Position in the file, which has to advance once per value read: 15 variances for var_type 1,
  // otherwise the upper triangle with its diagonal, 15 * 16 / 2 = 120 values.
  size_t k = 0;
  for (size_t a = 0; a < m; ++a) {
    if (var_type == 1) {
      s += c[a] * c[a] * vartest::le_float(bytes, k++);
      continue;
    }
    // The matrix is symmetric and stored once, so each value off the diagonal counts twice.
    for (size_t b = a; b < m; ++b)
      s += c[a] * c[b] * vartest::le_float(bytes, k++) * (a == b ? 1 : 2);
  }
  return s;
}

// Contents of the .tre files in the folder. Directory order is not defined, so callers look at an
// entry only after checking that there is just one.
std::vector<std::string> reports(const Folder& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().extension() == ".tre") out.push_back(vxtest::read_file(e.path().string()));
  return out;
}

// Text of one screen row without its colours, with rows counted from 0; the table in
// StatusLinesInTheirPlaces counts from 1.
std::string screen_row(int row) {
  std::string s;
  for (int c = 0; c < plat::kCols; ++c) s.push_back(static_cast<char>(plat::cell(c, row).ch));
  return s;
}

class SearchCandidate : public ::testing::Test {
 protected:
  // Declared before scratch and therefore destroyed after it, so the folder outlives the object
  // pointed at a file inside it.
  Folder dir;
  vxtest::ScratchFileName scratch;
  void SetUp() override {
    load_six(dir);
    scratch.point(dir.file("fenlak.tmp"));
    // Which of the two trees is the better one on these data.
    fen::number_of_OTU = 6;
    // S_of_branch works on the current tree, so each tree is put in place before its S is taken.
    // After the swap the S of better is at most that of worse, which the tests rely on for the
    // sign of D.
    put_tree(6, kTruth);
    const double s_truth = S_of_branch();
    put_tree(6, kOther);
    if (S_of_branch() < s_truth) std::swap(better, worse);
  }
  Edges better = kTruth, worse = kOther;

  // The rows of the worse tree's canonical topology, as report lines.
  std::vector<std::string> worse_rows() {
    // Replaces the current tree, so call this before me_then_candidate and not between it and the
    // study.
    put_tree(6, worse);
    std::vector<std::string> out;
    for (const Split& sp : splits_now()) {
      // A split becomes a full report line such as CR LF 101000 CR LF; the line ends on both sides
      // keep it from matching part of a longer row.
      std::string line = "\r\n";
      for (char c : sp) line += c ? '1' : '0';
      out.push_back(line + "\r\n");
    }
    return out;
  }

  // me as the temporary ME tree, then the candidate in branch.
  void me_then_candidate(const Edges& me, const Edges& candidate) {
    // The y vector and S_ME must be taken while the ME tree is the current one; once the candidate
    // is in place they would describe the wrong tree.
    put_tree(6, me);
    fen::recompute_y_vector();
    fen::S_ME = static_cast<float>(S_of_branch());
    // Both counts start at 1 for the ME tree itself, so one studied candidate brings the examined
    // trees to 2.
    fen::number_of_examined_trees = fen::number_of_good_trees = 1;
    put_tree(6, candidate);
    // A test that wants another distance has to set Dt after this call.
    fen::Dt = 2;
  }
};

// D is the sum of l_y times d over the pairs i < j, and the result is 1 just when D is below 0,
// meaning a better tree. With VarType 4 no standard error is worked out and sD is 0.
TEST(SearchDifference, SumOfCoefficientsTimesDistances) {
  Folder dir;
  start(4, dir);
  fen::VarType = 4;
  fen::d[0][1] = 0.5f;
  fen::d[2][3] = 0.25f;
  fen::d[1][3] = 0.125f;
  fen::l_y[0][1] = 1.0f;
  fen::l_y[2][3] = -2.0f;
  fen::l_y[1][3] = 0.5f;
  // The lower triangle is never read.
  fen::l_y[1][0] = fen::l_y[3][2] = 100.0f;
  fen::d[1][0] = fen::d[3][2] = 7.0f;
  EXPECT_EQ(fen::compute_difference(), 0);  // 0.5 - 0.5 + 0.0625
  EXPECT_FLOAT_EQ(fen::D, 0.0625f);
  EXPECT_EQ(fen::sD, 0.0f);
  fen::l_y[1][3] = 0.0f;
  EXPECT_EQ(fen::compute_difference(), 0);  // exactly 0 is no better tree
  EXPECT_EQ(fen::D, 0.0f);
  fen::l_y[1][3] = -0.5f;
  // A leftover value, to show that sD is cleared by the call and not merely left alone.
  fen::sD = 9.0f;
  EXPECT_EQ(fen::compute_difference(), 1);
  EXPECT_FLOAT_EQ(fen::D, -0.0625f);
  EXPECT_EQ(fen::sD, 0.0f);
}

// The level is 2 * (PP[k] - 0.5), with k the absolute value of 100 * D / sD cut to a whole number:
// 1.955 gives k = 195 and 2 * (0.9744 - 0.5) = 0.9488, short of 0.95, while 1.965 gives k = 196
// and reaches it. A ratio of 3.5 takes entry 349, not 350. Without a standard error the level is
// 1.
TEST(SearchDifference, ConfidenceAndDecision) {
  struct Case {
    float D, sD, level;
  };
  const Case cases[] = {
      {1.955f, 1.0f, 2.0f * (0.9744f - 0.5f)},  // k = 195
      {1.965f, 1.0f, 2.0f * (0.9750f - 0.5f)},  // k = 196
      {-1.965f, 1.0f, 2.0f * (0.9750f - 0.5f)},
      {3.0f, 2.0f, 2.0f * (0.9332f - 0.5f)},  // z = 1.5
      {0.0f, 0.5f, 0.0f},                     // D = 0 with a standard error
      {7.0f, 2.0f, 2.0f * (fen::PP[349] - 0.5f)},
      {0.3f, 0.0f, 1.0f},  // no standard error: rejectable
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(fen::difference_confidence(c.D, c.sD), c.level) << c.D << " " << c.sD;
  EXPECT_EQ(fen::is_significant(fen::difference_confidence(1.955f, 1.0f), 0.95f), 0);
  EXPECT_EQ(fen::is_significant(fen::difference_confidence(1.965f, 1.0f), 0.95f), 1);
  // Reaching the significance level exactly is enough; the next float below it is not.
  EXPECT_EQ(fen::is_significant(0.95f, 0.95f), 1);
  EXPECT_EQ(fen::is_significant(std::nextafter(0.95f, 0.0f), 0.95f), 0);
}

TEST_F(SearchCandidate, StandardErrorFromTheScratchFile) {
  for (int var_type : {1, 2}) {
    fen::VarType = static_cast<int16_t>(var_type);
    // The layout of the file depends on VarType, so it is written anew in each round and read back
    // before the study uses it.
    ASSERT_EQ(fen::save_covariance(), 1);
    const std::string bytes = vxtest::read_file(fen::covariance_file);
    me_then_candidate(better, worse);
    const double dS = S_of_branch() - fen::S_ME;
    // Coefficients of D as the study builds them.
    for (int i = 0; i < 6; ++i)
      for (int j = i + 1; j < 6; ++j) fen::l_y[i][j] = 0;
    // Only the upper triangle was cleared. The nine branches of the candidate (2 * 6 - 3) add
    // their coefficients there, and the lower triangle, still holding those of the ME tree, is
    // subtracted, which leaves the coefficients of D.
    fen::ComputeBranches = 0;
    for (int b = 0; b < 9; ++b) fen::calculate_l(b);
    for (int i = 0; i < 6; ++i)
      for (int j = i + 1; j < 6; ++j) fen::l_y[i][j] -= fen::l_y[j][i];
    // Must be taken before compute_difference, while l_y holds the coefficients built here.
    const double form = quadratic_form(bytes, 6, var_type);
    ASSERT_GT(form, 0);
    EXPECT_EQ(fen::compute_difference(), dS < 0 ? 1 : 0);
    EXPECT_NEAR(fen::D, dS, 1e-5);
    ASSERT_GE(dS, 0);
    // The allowance is relative for float rounding, with a small fixed part for errors near zero.
    EXPECT_NEAR(fen::sD, std::sqrt(form), 1e-5 * std::sqrt(form) + 1e-7);
  }
}

// A candidate with smaller S makes the study return 1 at once: the counts stay as they were, and
// neither a catalogue entry nor a report is written, even with Save_2_4 on.
TEST_F(SearchCandidate, BetterTreeTouchesNothing) {
  fen::VarType = 4;
  fen::JobType = 4;
  fen::Save_2_4 = 1;
  me_then_candidate(worse, better);
  ASSERT_LT(S_of_branch(), fen::S_ME);
  EXPECT_EQ(fen::study_this_tree(), 1);
  EXPECT_EQ(fen::number_of_examined_trees, 1);
  EXPECT_EQ(fen::number_of_good_trees, 1);
  EXPECT_FALSE(fs::exists(dir.file("six.002")));
  EXPECT_TRUE(reports(dir).empty());
}

TEST_F(SearchCandidate, CatalogueRules) {
  struct Case {
    int dt, save_2_4, dt2_done, dt4_done;
    bool entry;
  };
  // Distances 2 and 4 are entered only with Save_2_4 on and while their own done flag is 0; the
  // flag of the other distance has no effect. Distance 6 is entered regardless of all three.
  const Case cases[] = {{2, 0, 0, 0, false}, {4, 0, 0, 0, false}, {2, 1, 0, 0, true},
                        {2, 1, 1, 0, false}, {4, 1, 0, 0, true},  {4, 1, 0, 1, false},
                        {6, 0, 1, 1, true},  {4, 1, 1, 0, true}};
  fen::VarType = 4;
  fen::JobType = 2;
  ASSERT_TRUE(plat::init_script(""));
  for (const Case& c : cases) {
    me_then_candidate(better, worse);
    fen::Dt = static_cast<int16_t>(c.dt);
    fen::Save_2_4 = static_cast<int16_t>(c.save_2_4);
    fen::Dt_2_Done = static_cast<int16_t>(c.dt2_done);
    fen::Dt_4_Done = static_cast<int16_t>(c.dt4_done);
    char name[16];
    std::snprintf(name, sizeof name, "six.%03d", c.dt);
    // The entry is named after the distance, 4 giving six.004. One left by an earlier case would
    // hide a missing entry, so it is removed first.
    fs::remove(dir.file(name));
    EXPECT_EQ(fen::study_this_tree(), 0);
    EXPECT_EQ(fs::exists(dir.file(name)), c.entry)
        << c.dt << c.save_2_4 << c.dt2_done << c.dt4_done;
    EXPECT_EQ(fen::number_of_examined_trees, 2);
  }
}

TEST_F(SearchCandidate, QuickSearchShowsTheDifferenceOnly) {
  // Job 3 keeps a full covariance file for its reports, but the study never
  // reads it: a missing file does not matter here.
  for (int job : {2, 3}) {
    ASSERT_TRUE(plat::init_script(""));
    fen::JobType = static_cast<int16_t>(job);
    fen::VarType = job == 2 ? 4 : 2;
    // Cleared so that the first study of each job shows its opening message; the second study then
    // shows a count, which leaves out the ME tree.
    fen::Done2 = fen::Done3 = 0;
    me_then_candidate(better, worse);
    EXPECT_EQ(fen::study_this_tree(), 0);
    EXPECT_EQ(fen::sD, 0.0f);
    EXPECT_NE(screen_row(9).find(" Difference in S values: "), std::string::npos);
    EXPECT_NE(screen_row(14).find("  Finished studying of the temporary ME tree"),
              std::string::npos);
    EXPECT_EQ(fen::study_this_tree(), 0);
    EXPECT_NE(screen_row(14).find(" 2 trees around the temporary ME tree has been tested"),
              std::string::npos);
    EXPECT_TRUE(reports(dir).empty());
  }
}

TEST_F(SearchCandidate, JobFourTestsAndReports) {
  fen::JobType = 4;
  fen::VarType = 2;
  ASSERT_EQ(fen::save_covariance(), 1);
  ASSERT_TRUE(plat::init_script(""));
  const auto rows = worse_rows();
  me_then_candidate(better, worse);
  ASSERT_EQ(fen::study_this_tree(), 0);
  // Kept because later studies write Prob again; the cases below place the significance level
  // exactly at this value or one float above it.
  const float level = fen::Prob;
  ASSERT_GT(fen::sD, 0.0f);
  EXPECT_FLOAT_EQ(level, fen::confidence_level(fen::D / fen::sD));

  // SaveTree 1 reports every tested tree, SaveTree 2 only good candidates. A level that reaches
  // Significance rejects the tree, so the next float above the level makes it good.
  struct Case {
    int save_tree;
    float significance;
    bool good;
    size_t reports;
  };
  // A level equal to the significance level rejects.
  const Case cases[] = {{1, level, false, 1},
                        {2, level, false, 0},
                        {1, std::nextafter(level, 2.0f), true, 1},
                        {2, std::nextafter(level, 2.0f), true, 1}};
  for (const Case& c : cases) {
    // Reports of the case before are deleted, so that the number found belongs to this one.
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().extension() == ".tre") fs::remove(e.path());
    fen::SaveTree = static_cast<int16_t>(c.save_tree);
    fen::Significance = c.significance;
    me_then_candidate(better, worse);
    EXPECT_EQ(fen::study_this_tree(), 0);
    EXPECT_EQ(fen::number_of_good_trees, c.good ? 2 : 1);
    auto got = reports(dir);
    ASSERT_EQ(got.size(), c.reports) << c.save_tree << " " << c.good;
    if (!got.empty()) {
      EXPECT_NE(got[0].find("Topological distance = 2"), std::string::npos);
      EXPECT_EQ(got[0].find("could not be tested"), std::string::npos);
      // The candidate's own topology.
      for (const std::string& row : rows) EXPECT_NE(got[0].find(row), std::string::npos) << row;
    }
    EXPECT_NE(screen_row(10).find(c.good ? " This topology is a good candidate!"
                                         : " This topology can be rejected! "),
              std::string::npos);
  }
}

// Where each status line of a study goes (kit column and row) and in which
// colours: light cyan on cyan above, white on light grey below.
TEST_F(SearchCandidate, StatusLinesInTheirPlaces) {
  constexpr uint8_t kUpper = 0x3B, kLower = 0x7F;
  struct Line {
    int col, row;
    const char* text;
    uint8_t attr;
  };
  auto check = [](const std::vector<Line>& lines, const char* what) {
    for (const Line& l : lines)
      for (size_t k = 0; l.text[k]; ++k) {
        // The table counts columns and rows from 1, the cells from 0.
        const plat::Cell& c = plat::cell(l.col - 1 + static_cast<int>(k), l.row - 1);
        ASSERT_EQ(c.ch, static_cast<uint8_t>(l.text[k])) << what << ": " << l.text << " @" << k;
        ASSERT_EQ(c.attr, l.attr) << what << ": " << l.text << " @" << k;
      }
  };
  fen::VarType = 2;
  ASSERT_EQ(fen::save_covariance(), 1);
  fen::SaveTree = 0;

  ASSERT_TRUE(plat::init_script(""));
  fen::JobType = 2;
  fen::Done2 = fen::Done3 = 0;
  fen::number_of_saved_trees = 1;
  me_then_candidate(better, worse);
  ASSERT_EQ(fen::study_this_tree(), 0);
  check({{4, 9, " Studying tree with topological distance 2            ", kUpper},
         {4, 10, " Difference in S values: ", kUpper},
         {9, 15, "  Finished studying of the temporary ME tree        ", kLower},
         {14, 16, "  First ME tree was saved               ", kLower}},
        "job 2");
  fen::number_of_saved_trees = 3;
  ASSERT_EQ(fen::study_this_tree(), 0);
  check({{9, 15, " 2 trees around the temporary ME tree has been tested   ", kLower},
         {14, 16, "  3 trees were saved so far           ", kLower}},
        "job 2, second");

  fen::JobType = 4;
  fen::Significance = 0.0f;  // every level reaches it
  me_then_candidate(better, worse);
  // The study adds one more, and the line shows the total less the ME tree: 5 - 1 = 4.
  fen::number_of_examined_trees = 4;
  ASSERT_EQ(fen::study_this_tree(), 0);
  check({{4, 10, " Difference in S values: ", kUpper},
         {4, 11, " This topology can be rejected! ", kUpper},
         {9, 15, " 4 different topologies were tested ", kLower}},
        "job 4, rejected");
  fen::Significance = 1.0f;  // no level reaches it
  me_then_candidate(better, worse);
  ASSERT_EQ(fen::study_this_tree(), 0);
  check({{4, 11, " This topology is a good candidate!       ", kUpper},
         {10, 16, " 1 topology was found to be a good candidate ", kLower}},
        "job 4, good");
  // Again one is added and the ME tree left out, so 3 is shown, now in the plural wording.
  fen::number_of_good_trees = 3;
  ASSERT_EQ(fen::study_this_tree(), 0);
  check({{10, 16, " 3 topologies were found to be good candidates ", kLower}}, "job 4, good again");
}

TEST_F(SearchCandidate, UntestableDifferenceIsAGoodCandidate) {
  fen::JobType = 4;
  fen::VarType = 2;
  fen::SaveTree = 2;
  fen::Significance = 0.8f;
  ASSERT_EQ(fen::save_covariance(), 1);
  ASSERT_TRUE(plat::init_script(""));
  me_then_candidate(better, worse);
  // Set in both halves, as the table is symmetric. With these pairs D gets no test, so the tree
  // counts as good and is reported even under SaveTree 2.
  fen::saturated[0][1] = fen::saturated[1][0] = 1;
  fen::saturated[1][2] = fen::saturated[2][1] = 1;
  EXPECT_EQ(fen::study_this_tree(), 0);
  EXPECT_EQ(fen::number_of_good_trees, 2);
  // Back to 0 after the study, so the mark does not carry over to the next candidate.
  EXPECT_EQ(fen::D_untested, 0);
  auto got = reports(dir);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("(D could not be tested: saturated pairs)"), std::string::npos);
  EXPECT_NE(screen_row(9).find("(not tested)"), std::string::npos);
}

TEST_F(SearchCandidate, LostScratchFileEndsTheJob) {
  fen::JobType = 4;
  fen::VarType = 2;
  fen::SaveTree = 1;
  ASSERT_EQ(fen::save_covariance(), 1);
  // Removed after it was written, so the failure comes when the study tries to read the
  // covariances.
  fs::remove(fen::covariance_file);
  ASSERT_TRUE(plat::init_script("snap box Enter"));
  me_then_candidate(better, worse);
  // Result 3 ends the job, as against 0 for a studied tree and 1 for a better one; the tree is
  // neither counted nor reported.
  EXPECT_EQ(fen::study_this_tree(), 3);
  EXPECT_EQ(fen::number_of_examined_trees, 1);
  EXPECT_TRUE(reports(dir).empty());
  // The scripted Enter has been used up, so the message box did appear and wait for a key.
  EXPECT_FALSE(plat::key_waiting());
}

}  // namespace
