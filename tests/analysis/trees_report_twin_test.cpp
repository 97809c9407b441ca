// What is written beside every report: its Newick twin and its line of the
// data set's summary table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/canonical_topology.h"
#include "analysis/trees/neighbor_joining.h"
#include "analysis/trees/report_summary.h"
#include "analysis/trees/tree_report.h"
#include "tests/analysis/trees_support.h"

namespace fen {
namespace {

using treetest::put_distances;
using treetest::start_state;
using treetest::TempFolder;

// d(1,2) = 1, d(3,4) = 2, all others 5: NJ gives 0.5, 0.5, 1, 1 and 3.5.
void worked_case(const std::string& data_file) {
  // The path lengths of that tree add back to the matrix: 0.5 + 0.5 = 1, 1 + 1 = 2, and 0.5 + 3.5
  // + 1 = 5 across the interior branch. Its five branches sum to 6.5, the S expected in the
  // summary rows.
  const std::vector<std::vector<double>> worked = {
      {0, 1, 5, 5}, {1, 0, 5, 5}, {5, 5, 0, 2}, {5, 5, 2, 0}};
  // This must come first: it resets the whole analysis state and fills names with otu1 to otu4, so
  // settings or names made earlier would be lost.
  start_state(4);
  names = {"Homo", "Pan", "Gorilla", "Pongo"};
  Imechko = data_file;
  OnlyMatrix = 1;
  VarType = 4;
  put_distances(worked);
  grab_NJ();
  NJ_tree();
  free_NJ();
  // Filled in again so that make_topo starts from the original matrix, whatever the NJ run did to
  // d.
  put_distances(worked);
  make_topo();
  FirstTree = 1;
  NJTree = 1;
}

// Empty cells are kept, also at the end of a line, because blank columns carry meaning in the
// table: "a\t\tb" gives "a", "" and "b".
std::vector<std::vector<std::string>> tsv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::size_t at = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', at);
      cells.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    rows.push_back(cells);
  }
  return rows;
}

// Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole string comes
// back.
std::string file_part(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

TEST(TreesReportTwin, EveryReportGetsItsTwinAndASummaryLine) {
  TempFolder dir;
  worked_case(dir.str() + "/WORKED.DIS");
  ASSERT_EQ(save_detailed_tree(), 1);
  // The root (node 6) holds branches 3, 4 and 5 in that order; no
  // standard errors, so no labels and no comments.
  EXPECT_EQ(vxtest::read_file(twin_name(0)), "(Gorilla:1,Pongo:1,(Homo:0.5,Pan:0.5):3.5);\n");
  const std::string report = file_part(report_name(0));
  EXPECT_EQ(file_part(twin_name(0)), report.substr(0, report.size() - 4) + ".nwk");

  // With both flags off the same tree is reported as a candidate, and only then do the five values
  // below reach the table. Prob 0.5 is printed as 50 percent and, being under Significance 0.95,
  // gives "no".
  FirstTree = 0;
  NJTree = 0;
  D = 0.5f;
  sD = 0.25f;
  Prob = 0.5f;
  Significance = 0.95f;
  Dt = 2;
  ASSERT_EQ(save_detailed_tree(), 1);
  // The tree itself is unchanged, and the test values D, sD and Prob do not show in the Newick
  // text.
  EXPECT_EQ(vxtest::read_file(twin_name(1)), vxtest::read_file(twin_name(0)));

  ASSERT_EQ(file_part(summary_name()), "WORKED.tsv");
  const auto rows = tsv_rows(vxtest::read_file(summary_name()));
  ASSERT_EQ(rows.size(), 3u);  // one header, then one line per report
  const std::vector<std::string> header = {"report",
                                           "serial",
                                           "kind",
                                           "job",
                                           "correction",
                                           "gaps",
                                           "n",
                                           "L",
                                           "polymorphic_sites",
                                           "S",
                                           "D",
                                           "sD",
                                           "conf_D",
                                           "significant",
                                           "topological_distance",
                                           "saturated_pairs",
                                           "date_time"};
  EXPECT_EQ(rows[0], header);
  std::vector<std::string> nj = rows[1], candidate = rows[2];
  ASSERT_EQ(nj.size(), header.size());
  ASSERT_EQ(candidate.size(), header.size());
  EXPECT_EQ(nj.back().size(), 19u) << nj.back();  // YYYY-MM-DD HH:MM:SS
  // The time depends on the clock, so only its length is checked; without it the remaining 16
  // cells can be compared exactly.
  nj.pop_back();
  candidate.pop_back();
  // OnlyMatrix leaves the job, gap and site columns blank, and a first tree has blank cells from D
  // to the topological distance.
  EXPECT_EQ(nj, (std::vector<std::string>{file_part(report_name(0)), "0000", "NJ", "", "matrix", "",
                                          "4", "", "", "6.500000", "", "", "", "", "", "0"}));
  EXPECT_EQ(candidate, (std::vector<std::string>{file_part(report_name(1)), "0001", "candidate", "",
                                                 "matrix", "", "4", "", "", "6.500000", "0.500000",
                                                 "0.250000", "50.000000", "no", "2", "0"}));
}

TEST(TreesReportTwin, SummaryLineOfSequenceData) {
  TempFolder dir;
  worked_case(dir.str() + "/aln.SET");
  OnlyMatrix = 0;
  JobType = 4;
  DistanceType = 5;
  Gamma = 0.5f;
  ExcludeSites = 2;
  seq_length = 1200;
  number_of_polysites = 310;
  Sum = 1.25f;
  FirstTree = 0;
  D = 0.125f;
  // An untested D is still printed, but sD and conf_D stay blank and the significance column says
  // "untested".
  D_untested = 1;
  Dt = 4;
  // Flags are set in both halves of the matrix, yet each pair counts once: four flags give 2 in
  // the table.
  saturated[0][3] = saturated[3][0] = 1;
  saturated[1][2] = saturated[2][1] = 1;
  // The expected times are in UTC, so the zone is fixed here and tzset makes the C library take it
  // up. 86400 + 3661 seconds is one day, one hour, one minute and one second after the epoch.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(summary_line(dir.str() + "/aln0007.tre", 7, 86400 + 3661),
            "aln0007.tre\t0007\tcandidate\t4\tGamma, a = 0.5\tpairwise "
            "deletion\t4\t1200\t310\t1.250000\t0.125000\t\t\tuntested\t4\t2\t1970-01-02 01:01:01");
  D_untested = 0;
  // A first tree that is not NJ is a "temporary ME" tree. D and Dt still hold 0.125 and 4 from
  // above, but their columns must come out blank.
  FirstTree = 1;
  NJTree = 0;
  DistanceType = 3;
  ExcludeSites = 1;
  EXPECT_EQ(summary_line(dir.str() + "/aln0008.tre", 8, 0),
            "aln0008.tre\t0008\ttemporary ME\t4\tJC69\tcomplete "
            "deletion\t4\t1200\t310\t1.250000\t\t\t\t\t\t2\t1970-01-01 00:00:00");
  DistanceType = 9;
  // The tabs on both sides make the search match the whole correction cell, not a part of it.
  EXPECT_NE(summary_line(dir.str() + "/aln0009.tre", 9, 0).find("\ttn93-gamma, a = 0.5\t"),
            std::string::npos);
}

// The twin carries the standard errors and the count of saturated pairs.
TEST(TreesReportTwin, TwinOfATreeWithStandardErrors) {
  TempFolder dir;
  worked_case(dir.str() + "/WORKED.DIS");
  ASSERT_EQ(fix_with_whom(), 1);
  VarType = 2;
  // Both vectors run in branch order: Homo, Pan, Gorilla, Pongo, then the interior branch. Length
  // over error gives z, so Homo has 0.5 / 0.25 = 2 and the interior branch 3.5 / 0.5 = 7; Pan's
  // zero error is written as "?" for both values.
  Le = {0.5f, 0.5f, 1.0f, 1.0f, 3.5f};
  Sd = {0.25f, 0.0f, 0.5f, 1.0f, 0.5f};
  saturated[0][1] = saturated[1][0] = 1;
  // z = 2 -> 95.44, z = 1 -> 68.26, z = 7 -> 99.96 (the report's table).
  EXPECT_EQ(nwk::newick_text(newick_tree()),
            "(Gorilla:1[&se=0.5,conf=95.44],Pongo:1[&se=1,conf=68.26],"
            "(Homo:0.5[&se=0.25,conf=95.44],Pan:0.5[&se=?,conf=?])99.96:3.5[&se=0.5,conf=99.96])"
            "[&saturated_pairs=1];\n");
}

}  // namespace
}  // namespace fen
