#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/trees/canonical_topology.h"
#include "analysis/trees/least_squares.h"
#include "analysis/trees/tree_report.h"
#include "analysis/variance/covariance.h"
#include "tests/analysis/trees_support.h"
#include "tests/support/scratch_file_name.h"

namespace fen {
namespace {

using treetest::TempFolder;

// OTUs 1 and 2 differ at 16 of 20 sites: saturated under Jukes and Cantor
// (p = 0.8 > 0.75); every other pair differs at 2 to 14 sites.
const std::vector<std::string> kOtus = {
    "AAAAAAAAAAAAAAAAAAAA", "CCCCCCCCCCCCCCCCAAAA", "AAAAAACCAAAAAAAAAAAA",
    "CCCCCCCCCCCCAAAAAAAA", "CCCCCCCCCCAAAAAAAAGG",
};

void load_sequences(const TempFolder& dir) {
  const int n = static_cast<int>(kOtus.size());
  treetest::start_state(n);
  DataType = 2;
  ExcludeSites = 2;
  DistanceType = 3;
  Const = 0.75f;
  seq_length = static_cast<int32_t>(kOtus[0].size());
  seq.clear();
  for (std::size_t s = 0; s < kOtus[0].size(); ++s) {
    std::vector<char> row;
    for (const auto& o : kOtus) row.push_back(o[s]);
    seq.push_back(row);
  }
  number_of_polysites = static_cast<int32_t>(kOtus[0].size());
  seq.emplace_back(static_cast<std::size_t>(n), '\0');
  Imechko = dir.str() + "/SATUR.SET";
  covariance_file = dir.str() + "/fenlak.tmp";
}

std::vector<std::string> branch_lines(const std::string& text, int count) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (int skip = 0; skip < 1 + number_of_OTU; ++skip) at = text.find("\r\n", at) + 2;
  for (int k = 0; k < count; ++k) {
    std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A branch whose coefficients put weight on the saturated pair has no
// standard error: "   0.00% (?)", with the standard error shown as 0, under
// every mode that estimates errors; the other branches keep theirs.
TEST(TreesReportSaturated, WeightOnASaturatedPairShowsQuestionMark) {
  struct Mode {
    int var_type;
    const char* ending;
  };
  const vxtest::ScratchFileName scratch;
  for (Mode mode : {Mode{1, "% (Roughly)"}, Mode{2, "%"}, Mode{3, "%"}}) {
    TempFolder dir;
    load_sequences(dir);
    ASSERT_GT(fill_distances(), 0);
    ASSERT_EQ(saturated[0][1], 1);
    // ((1,2),3,(4,5)): the pair lies in one group of the rows of OTUs 3, 4
    // and 5 and of the branch above 4 and 5.
    treetest::put_branch({"12333", "21333", "22133", "33312", "33321", "12344", "33412"});
    make_topo();
    VarType = static_cast<int16_t>(mode.var_type);
    ASSERT_EQ(save_covariance(), 1);
    FirstTree = 1;
    NJTree = 1;
    ASSERT_EQ(save_detailed_tree(), 1);
    const int n = number_of_OTU;
    const auto lines = branch_lines(vxtest::read_file(dir.str() + "/SATUR0000.tre"), 2 * n - 3);
    int unknown = 0;
    for (int b = 0; b < 2 * n - 3; ++b) {
      const bool weighted = coeff(0, 1, b) != 0.0f;
      if (weighted) {
        ++unknown;
        EXPECT_TRUE(ends_with(lines[b], " \xF1 0.000000    0.00% (?)"))
            << mode.var_type << ": " << lines[b];
      } else {
        EXPECT_TRUE(ends_with(lines[b], mode.ending)) << mode.var_type << ": " << lines[b];
        EXPECT_EQ(lines[b].find("(?)"), std::string::npos) << lines[b];
      }
    }
    EXPECT_GT(unknown, 0);
    EXPECT_LT(unknown, 2 * n - 3);
  }
}

}  // namespace
}  // namespace fen
