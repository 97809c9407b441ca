#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/canonical_topology.h"
#include "analysis/trees/least_squares.h"
#include "analysis/trees/neighbor_joining.h"
#include "analysis/trees/tree_report.h"
#include "platform/platform.h"
#include "tests/analysis/trees_support.h"

namespace fen {
namespace {

namespace fs = std::filesystem;
using treetest::put_branch;
using treetest::put_distances;
using treetest::start_state;
using treetest::TempFolder;

const std::vector<std::vector<double>> kWorked = {
    {0, 1, 5, 5}, {1, 0, 5, 5}, {5, 5, 0, 2}, {5, 5, 2, 0}};

void build_nj() {
  grab_NJ();
  NJ_tree();
  free_NJ();
}

// The worked case read from a distance matrix: NJ tree, distances back in
// d, canonical topology, no standard errors.
void worked_case(const std::string& data_file) {
  start_state(4);
  names = {"Homo", "Pan", "Gorilla", "Pongo"};
  Imechko = data_file;
  OnlyMatrix = 1;
  VarType = 4;
  put_distances(kWorked);
  build_nj();
  put_distances(kWorked);
  make_topo();
  FirstTree = 1;
  NJTree = 1;
}

TEST(TreesReport, WorkedCaseByteForByte) {
  TempFolder dir;
  worked_case(dir.str() + "/WORKED.DIS");
  ASSERT_EQ(save_detailed_tree(), 1);
  EXPECT_EQ(vxtest::read_file(dir.str() + "/WORKED0000.tre"),
            vxtest::read_file(VX_FIXTURES "/analysis/trees/worked_nj.tre"));
  EXPECT_EQ(number_of_saved_trees, 1);
  EXPECT_FLOAT_EQ(Sum, 6.5f);
  EXPECT_FLOAT_EQ(S_ME, 6.5f);
  // The first tree's S coefficients went to the lower triangle.
  double s = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      if (i > j) s += static_cast<double>(l_y[i][j]) * d[i][j];
      if (i < j) {
        EXPECT_EQ(l_y[i][j], 0.0f);
      }
    }
  EXPECT_NEAR(s, 6.5, 1e-6);
  EXPECT_TRUE(Le.empty() && Sd.empty());
}

// A report of an earlier run whose name differs only in case is replaced,
// not doubled.
TEST(TreesReport, EarlierReportIsReplaced) {
  TempFolder dir;
  dir.file("WORKED0000.TRE", "old report");
  worked_case(dir.str() + "/WORKED.DIS");
  ASSERT_EQ(save_detailed_tree(), 1);
  EXPECT_EQ(vxtest::read_file(dir.str() + "/WORKED0000.TRE"),
            vxtest::read_file(VX_FIXTURES "/analysis/trees/worked_nj.tre"));
  EXPECT_FALSE(fs::exists(dir.str() + "/WORKED0000.tre"));
}

// A candidate report takes the next serial and leaves S_ME and the lower
// triangle alone.
TEST(TreesReport, CandidateTakesTheNextSerialAndKeepsTheMETree) {
  TempFolder dir;
  worked_case(dir.str() + "/WORKED.DIS");
  ASSERT_EQ(save_detailed_tree(), 1);
  const FMatrix lower = l_y;
  FirstTree = 0;
  NJTree = 0;
  S_ME = 1.25f;
  D = 0.5f;
  sD = 0.25f;
  Prob = 0.5f;
  Significance = 0.95f;
  Dt = 2;
  ASSERT_EQ(save_detailed_tree(), 1);
  EXPECT_EQ(number_of_saved_trees, 2);
  EXPECT_FLOAT_EQ(S_ME, 1.25f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < i; ++j) EXPECT_EQ(l_y[i][j], lower[i][j]);
  const std::string text = vxtest::read_file(dir.str() + "/WORKED0001.tre");
  EXPECT_NE(text.find("Sum of branch lengths: 6.500000\r\n"
                      "D \xF1 sd(D) (Significance) = 0.500000 \xF1 0.250000 (50.000000%: "
                      "Non-significant at 95% level!)\r\n"
                      "Topological distance = 2 \r\n0011\r\n\r\n"),
            std::string::npos)
      << text;
}

// The worked tree in the state, Le and Sd allocated (all zero).
void worked_tree_in_state() {
  start_state(4);
  names = {"Homo", "Pan", "Gorilla", "Pongo"};
  put_branch({"1233", "2133", "3312", "3321", "4312"});
  EXPECT_EQ(fix_with_whom(), 1);
  topo[0] = {0, 0, 1, 1};
  OnlyMatrix = 1;
  FirstTree = 1;
  NJTree = 1;
  VarType = 4;
  Le = f_vector(5);
  Sd = f_vector(5);
}

std::string report_with(int var_type, float le, float sd) {
  worked_tree_in_state();
  VarType = static_cast<int16_t>(var_type);
  Le[0] = le;
  Sd[0] = sd;
  return report_text();
}

std::string first_branch_line(const std::string& text) {
  std::size_t at = text.find("  1 and ");
  return text.substr(at, text.find('\n', at) + 1 - at);
}

struct EndingCase {
  int var_type;
  float le, sd;
  const char* line;
};

// CP = 100 * 2 * (Phi(k/100) - 0.5) with Phi to four decimals, worked by hand:
// z = 2 -> 0.9772 -> 95.44; z = 1.96 -> 0.9750; z = 0.1 -> 0.5398; z >= 3.49 -> 0.9998.
const EndingCase kEndings[] = {
    {1, 1.0f, 0.5f, "  1 and   5  1.000000 \xF1 0.500000    95.44% (Roughly)\n"},
    {2, 1.0f, 0.5f, "  1 and   5  1.000000 \xF1 0.500000    95.44%\n"},
    {3, -1.0f, 0.5f, "  1 and   5  -1.000000 \xF1 0.500000    95.44%\n"},
    {2, 1.96f, 1.0f, "  1 and   5  1.960000 \xF1 1.000000    95.00%\n"},
    {2, 0.1f, 1.0f, "  1 and   5  0.100000 \xF1 1.000000     7.96%\n"},
    {2, 10.0f, 1.0f, "  1 and   5  10.000000 \xF1 1.000000    99.96%\n"},
    {2, 3.49f, 1.0f, "  1 and   5  3.490000 \xF1 1.000000    99.96%\n"},
    {2, 1.0f, 0.0f, "  1 and   5  1.000000 \xF1 0.000000    0.00% (?)\n"},
    {1, 1.0f, 0.0f, "  1 and   5  1.000000 \xF1 0.000000    0.00% (?)\n"},
    {3, 1.0f, -0.5f, "  1 and   5  1.000000 \xF1 0.000000    0.00% (?)\n"},
    {2, 1.0f, NAN, "  1 and   5  1.000000 \xF1 0.000000    0.00% (?)\n"},
    {4, 1.0f, 0.5f, "  1 and   5  1.000000 \xF1 0.500000  0% (not tested)\n"},
    {4, 1.0f, 0.0f, "  1 and   5  1.000000 \xF1 0.000000  0% (not tested)\n"},
};

TEST(TreesReport, ConfidenceEndings) {
  for (const EndingCase& c : kEndings)
    EXPECT_EQ(first_branch_line(report_with(c.var_type, c.le, c.sd)), c.line)
        << "VarType " << c.var_type << " " << c.le << " / " << c.sd;
}

std::string status_part(const std::string& text) {
  std::size_t at = text.find("Sum of branch lengths:");
  at = text.find('\n', at) + 1;
  return text.substr(at, text.rfind("0011\n") - at);
}

struct StatusCase {
  int first_tree, nj_tree;
  float prob, significance;
  int untested;
  const char* lines;
};

// 0.95f is 0.949999988..., so 100 * Prob prints as 94.999999; equal to
// Significance it is not marked non-significant.
const StatusCase kStatus[] = {
    {1, 1, 0, 0, 0, " This is the neighbor-joining tree \n"},
    {1, 0, 0, 0, 0, " This is the temporary minimum evolution tree. \n"},
    {0, 0, 0.75f, 0.95f, 0,
     "D \xF1 sd(D) (Significance) = -0.125000 \xF1 0.062500 (75.000000%: Non-significant at 95% "
     "level!)\n"
     "Topological distance = 4 \n"},
    {0, 0, 0.75f, 0.8f, 0,
     "D \xF1 sd(D) (Significance) = -0.125000 \xF1 0.062500 (75.000000%: Non-significant at 80% "
     "level!)\n"
     "Topological distance = 4 \n"},
    {0, 0, 0.95f, 0.95f, 0,
     "D \xF1 sd(D) (Significance) = -0.125000 \xF1 0.062500 (94.999999%)\nTopological distance = 4 "
     "\n"},
    {0, 0, 1.0f, 0.99f, 0,
     "D \xF1 sd(D) (Significance) = -0.125000 \xF1 0.062500 (100.000000%)\nTopological distance = "
     "4 \n"},
    {0, 1, 0.0f, 0.95f, 1,
     "D \xF1 sd(D) (Significance) = -0.125000 \xF1 ? (D could not be tested: saturated "
     "pairs)\nTopological distance = 4 \n"},
};

TEST(TreesReport, StatusLines) {
  for (const StatusCase& c : kStatus) {
    worked_tree_in_state();
    FirstTree = static_cast<int16_t>(c.first_tree);
    NJTree = static_cast<int16_t>(c.nj_tree);
    D = -0.125f;
    sD = 0.0625f;
    Prob = c.prob;
    Significance = c.significance;
    D_untested = static_cast<int16_t>(c.untested);
    Dt = 4;
    EXPECT_EQ(status_part(report_text()), c.lines);
  }
}

TEST(TreesReport, SequenceDataHeaderAndDistanceLine) {
  worked_tree_in_state();
  OnlyMatrix = 0;
  DistanceType = 3;
  const std::string text = report_text();
  EXPECT_EQ(text.substr(0, 14), "4 sequences \n1");
  EXPECT_NE(text.find("(not tested)\nDistance:  Jukes & Cantor's (1969) model \nSum of branch "
                      "lengths: 0.000000\n"),
            std::string::npos)
      << text;
  // The newer gamma forms name their parameter.
  worked_tree_in_state();
  OnlyMatrix = 0;
  DistanceType = 7;
  Gamma = 0.5f;
  EXPECT_NE(report_text().find("\nDistance:  Kimura's 2-parameter + gamma (a = 0.50) \n"),
            std::string::npos);
  worked_tree_in_state();  // a distance matrix has no correction to name
  EXPECT_EQ(report_text().find("Distance:"), std::string::npos);
}

struct NameCase {
  const char* data_file;
  int serial;
  const char* report;
};

// The whole base name, so data sets sharing their first letters never share
// reports.
const NameCase kNames[] = {
    {"/data/PRIMATES.SET", 0, "/data/PRIMATES0000.tre"},
    {"/data/PRIMATES.SET", 1, "/data/PRIMATES0001.tre"},
    {"/data/CYTB12.SET", 0, "/data/CYTB120000.tre"},
    {"/data/CYTB13.SET", 0, "/data/CYTB130000.tre"},
    {"/data/AB.SET", 0, "/data/AB0000.tre"},
    {"/data/ABCD.DIS", 9999, "/data/ABCD9999.tre"},
    {"/data/aln.fasta", 12, "/data/aln0012.tre"},
    {"/data/LONGNAMES.SET", 345, "/data/LONGNAMES0345.tre"},
    {"/data/primates.aligned.set", 7, "/data/primates.aligned0007.tre"},
    {"/run.2024/ab.set", 0, "/run.2024/ab0000.tre"},
    {"/data/NOEXT", 0, "/data/NOEXT0000.tre"},
    {"/data/MYFA.001", 3, "/data/MYFA0003.tre"},  // the catalogue's extension in Imechko
    {"PRIMATES.SET", 0, "PRIMATES0000.tre"},
};

TEST(TreesReport, ReportNameRule) {
  for (const NameCase& c : kNames) {
    Imechko = c.data_file;
    EXPECT_EQ(report_name(c.serial), c.report) << c.data_file << " " << c.serial;
  }
  Imechko = "/data/PRIMATES.SET";
  report_name(12);
  EXPECT_EQ(ext, "0012.");
}

// Parent links of NJ trees: three branches hang from the root, every parent
// is numbered above its child, and the OTUs below each node are one side of
// that branch's split.
TEST(TreesReport, ParentLinksDescribeTheTree) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> u(0.1, 3.0);
  for (int n : {4, 5, 6, 9, 16, 40}) {
    start_state(n);
    std::vector<std::vector<double>> m(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) m[i][j] = m[j][i] = u(rng);
    put_distances(m);
    build_nj();
    ASSERT_EQ(fix_with_whom(), 1) << n;
    const int root = 2 * n - 3;
    int at_root = 0;
    for (int k = 0; k < 2 * n - 3; ++k) {
      if (with_whom[k] == root) ++at_root;
      EXPECT_GT(with_whom[k], k) << "n = " << n << " branch " << k;
      EXPECT_TRUE(with_whom[k] >= n && with_whom[k] <= root) << k;
    }
    EXPECT_EQ(at_root, 3) << n;
    const auto splits = treetest::splits_of_branch();
    for (int k = 0; k < 2 * n - 3; ++k) {
      treetest::Split below(n, 0);
      for (int i = 0; i < n; ++i)
        for (int x = i; x != root; x = with_whom[x])
          if (x == k) below[i] = 1;
      EXPECT_EQ(treetest::normalised(below), splits[k]) << "n = " << n << " branch " << k;
    }
  }
}

TEST(TreesReport, BrokenBranchMatrixIsRefused) {
  start_state(5);
  // Rows 5 and 6 are the same split: no branch has {0,1} on one side.
  put_branch({"12333", "21333", "33122", "33312", "33321", "33412", "33412"});
  EXPECT_EQ(fix_with_whom(), 0);
  start_state(5);  // all zero: no codes at all
  EXPECT_EQ(fix_with_whom(), 0);
}

TEST(TreesReport, KillTreesDeletesOnlyTheDataSetsReports) {
  TempFolder dir;
  for (const char* f : {"CYTB120000.tre", "CYTB120001.TRE", "cytb120002.tre", "CYTB120000.nwk",
                        "CYTB120001.con.nwk", "CYTB12.tsv", "CYTB1200001.tre", "CYTB12abcd.tre",
                        "CYTB120000.nwk.bak", "CYTB130000.tre", "CYTB130000.nwk", "CYTB13.tsv",
                        "CYTB0000.tre", "CYTB12.SET", "CYTB12000.tre", "CYTB120000.txt"})
    dir.file(f, "x");
  fs::create_directory(dir.str() + "/CYTB120003.tre");
  Imechko = dir.str() + "/CYTB12.SET";
  EXPECT_EQ(has_reports(), 1);
  EXPECT_EQ(kill_trees(), 1);
  EXPECT_EQ(has_reports(), 0);
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.str())) left.insert(e.path().filename().string());
  // Another data set's files, the old four-letter report, a folder and
  // names that are no report of this set stay.
  EXPECT_EQ(left, (std::set<std::string>{"CYTB1200001.tre", "CYTB12abcd.tre", "CYTB120000.nwk.bak",
                                         "CYTB130000.tre", "CYTB130000.nwk", "CYTB13.tsv",
                                         "CYTB0000.tre", "CYTB12.SET", "CYTB12000.tre",
                                         "CYTB120000.txt", "CYTB120003.tre"}));
}

TEST(TreesReport, KillTreesNeedsReportZero) {
  TempFolder dir;
  dir.file("PRIMATES0001.tre", "x");
  Imechko = dir.str() + "/PRIMATES.SET";
  EXPECT_EQ(has_reports(), 1);
  EXPECT_EQ(kill_trees(), 0);
  EXPECT_TRUE(fs::exists(dir.str() + "/PRIMATES0001.tre"));
  // A wildcard character in the data set's own name widens nothing.
  dir.file("A*0000.tre", "x");
  dir.file("AB0000.tre", "x");
  Imechko = dir.str() + "/A*.SET";
  EXPECT_EQ(kill_trees(), 1);
  EXPECT_FALSE(fs::exists(dir.str() + "/A*0000.tre"));
  EXPECT_TRUE(fs::exists(dir.str() + "/AB0000.tre"));
}

// Runs body in a headless child on a key script; the screen of every wait
// the script marks with snap lands in `screen`. The child exits with the
// body's result.
void headless_child(const TempFolder& dir, const std::string& script,
                    const std::function<int()>& body) {
  const std::string keys = dir.file("keys.txt", script);
  std::string a0 = "analysis_tests", a1 = "--keys=" + keys,
              a2 = "--screen=" + dir.str() + "/screen.txt";
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  int argc = 3;
  plat::init(argc, argv);
  std::exit(body());
}

TEST(TreesReportDeathTest, ReportThatCannotBeCreatedIsReported) {
  TempFolder dir;
  EXPECT_EXIT(headless_child(dir, "snap box Enter",
                             [&] {
                               worked_case(dir.str() + "/missing/WORKED.DIS");
                               int r = save_detailed_tree();
                               // The tree is still adopted: S_ME and the serial moved on.
                               return r == 0 && S_ME == 6.5f && number_of_saved_trees == 1 ? 7 : 8;
                             }),
              testing::ExitedWithCode(7), "");
  const std::string screen = vxtest::read_file(dir.str() + "/screen.txt");
  EXPECT_NE(screen.find("Could not write the tree report"), std::string::npos) << screen;
  EXPECT_NE(screen.find("WORKED0000.tre"), std::string::npos) << screen;
  // Without a key to acknowledge it the box keeps waiting.
  EXPECT_EXIT(headless_child(dir, "",
                             [&] {
                               worked_case(dir.str() + "/missing/WORKED.DIS");
                               save_detailed_tree();
                               return 7;
                             }),
              testing::ExitedWithCode(3), "");
}

// The report's name is shortened in the warning so that the whole text
// fits the message box (69 characters), the serial and extension kept.
TEST(TreesReportDeathTest, WarningAboutALongReportNameIsShownWhole) {
  TempFolder dir;
  const std::string stem = "a_really_long_data_set_name_for_testing_the_boxes";
  EXPECT_EXIT(headless_child(dir, "snap box Enter",
                             [&] {
                               worked_case(dir.str() + "/missing/" + stem + ".DIS");
                               return save_detailed_tree() == 0 ? 7 : 8;
                             }),
              testing::ExitedWithCode(7), "");
  const std::string screen = vxtest::read_file(dir.str() + "/screen.txt");
  EXPECT_NE(screen.find("Could not write the tree report ..."), std::string::npos) << screen;
  EXPECT_NE(screen.find("_the_boxes0000.tre! "), std::string::npos) << screen;
}

// A branch matrix that is no tree gets no report (its parents cannot be
// named), and the user is told; its serial is used up all the same, so the
// next report's name says a tree was refused before it.
TEST(TreesReportDeathTest, NoReportOfABrokenTree) {
  TempFolder dir;
  EXPECT_EXIT(headless_child(dir, "snap box Enter",
                             [&] {
                               worked_case(dir.str() + "/WORKED.DIS");
                               const ChMatrix good = branch;
                               put_branch({"1233", "2133", "3312", "3321", "1122"});
                               if (save_detailed_tree() != 0 || number_of_saved_trees != 1)
                                 return 8;
                               branch = good;
                               return save_detailed_tree() == 1 && number_of_saved_trees == 2 ? 7
                                                                                              : 9;
                             }),
              testing::ExitedWithCode(7), "");
  EXPECT_FALSE(fs::exists(dir.str() + "/WORKED0000.tre"));
  EXPECT_TRUE(fs::exists(dir.str() + "/WORKED0001.tre"));
  EXPECT_NE(vxtest::read_file(dir.str() + "/screen.txt").find("Incorrect tree structure"),
            std::string::npos);
}

// Serial 9999 is the last: later reports would take an earlier one's name,
// so they are refused, the first with a box, the others on the bottom line.
TEST(TreesReportDeathTest, NoReportPastSerial9999) {
  TempFolder dir;
  dir.file("WORKED1000.tre", "keep");
  EXPECT_EXIT(headless_child(dir, "snap box Enter snap later Enter",
                             [&] {
                               worked_case(dir.str() + "/WORKED.DIS");
                               number_of_saved_trees = 9999;
                               int a = save_detailed_tree();
                               int b = save_detailed_tree();
                               int c = save_detailed_tree();
                               // A final wait shows the bottom line.
                               plat::wait_event();
                               return a == 1 && b == 0 && c == 0 ? 7 : 8;
                             }),
              testing::ExitedWithCode(7), "");
  EXPECT_TRUE(fs::exists(dir.str() + "/WORKED9999.tre"));
  EXPECT_EQ(vxtest::read_file(dir.str() + "/WORKED1000.tre"), "keep");
  std::set<std::string> reports;
  for (const auto& e : fs::directory_iterator(dir.str()))
    if (e.path().extension() == ".tre") reports.insert(e.path().filename().string());
  EXPECT_EQ(reports, (std::set<std::string>{"WORKED1000.tre", "WORKED9999.tre"}));
  const std::string screen = vxtest::read_file(dir.str() + "/screen.txt");
  EXPECT_NE(screen.find("Report numbers 0000-9999 are used up"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Trees not reported (report numbers used up): 2"), std::string::npos)
      << screen;
}

}  // namespace
}  // namespace fen
