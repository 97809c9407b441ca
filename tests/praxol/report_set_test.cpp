// A data set's reports from a folder of hand-written reports, and the rows
// of the table made of them.
#include "praxol/report_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace praxol {
namespace {

const std::string kSet = std::string(VX_FIXTURES) + "/praxol/set";

using vxtest::read_file;

TEST(ReportSet, StemIsTheNameBeforeTheSerial) {
  struct Case {
    const char* name;
    bool ok;
    const char* stem;
    int serial;
  };
  // The stem is the base name less its four digits: the whole data set's
  // name as the writer makes it now (CYTB12), and the four letters an
  // earlier writer kept (PRIM), so old reports still open.
  const Case cases[] = {
      {"PRIM0003.tre", true, "PRIM", 3},      {"AB0012.TRE", true, "AB", 12},
      {"PRIMA9999.tre", true, "PRIMA", 9999}, {"0000.tre", true, "", 0},
      {"CYTB120000.tre", true, "CYTB12", 0},  {"CYTB130042.tre", true, "CYTB13", 42},
      {"aln0001.tre", true, "aln", 1},        {"PRIM000.tre", false, "", 0},
      {"PRIMX001.tre", false, "", 0},         {"PRIM0001.nwk", false, "", 0},
      {"PRIM0001.tre.bak", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string stem;
    int serial = -1;
    ASSERT_EQ(report_stem(c.name, stem, serial), c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(stem, c.stem) << c.name;
    EXPECT_EQ(serial, c.serial) << c.name;
  }
}

TEST(ReportSet, TableOfAFolderOfReports) {
  const ReportSet set = load_report_set(kSet + "/PRIM0002.tre");
  EXPECT_EQ(set.stem, "PRIM");
  // AB0000, PRIM000, PRIMX001 and PRIM0008.txt are not of this data set;
  // prim0007.tre is, whatever its case.
  ASSERT_EQ(set.rows.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(set.rows[i].serial, i);
  EXPECT_EQ(set.rows[7].file, "prim0007.tre");

  // Rows written out by hand from the reports (columns: serial, kind, OTUs,
  // correction, S, D ± sD, confidence, significance, Dt).
  const char* const want[] = {
      " 0000 NJ              4 K2P     1.300000",
      " 0001 temporary ME    4 K2P     1.250000",
      " 0002 candidate       4 K2P     1.350000   0.05000\xF1"
      "0.01000   99.96%  yes      2",
      " 0003 candidate       4 K2P     1.260000   0.01000\xF1"
      "0.01000   68.26%  no 95%   4",
      " 0004 Wrong ID number for OTU was found",
      " 0005 candidate       4 K2P     1.270000   0.02000\xF1?         -       untested 2",
      " 0006 Wrong ID number for node was found",
      " 0007 NJ              4 matrix  1.300000",
  };
  for (int i = 0; i < 8; ++i) {
    std::string line = table_line(set.rows[i]);
    EXPECT_EQ(line.size(), 80u);
    line.erase(line.find_last_not_of(' ') + 1);
    EXPECT_EQ(line, want[i]) << "row " << i;
  }
  EXPECT_EQ(set.rows[4].report.error, 2);
  EXPECT_EQ(set.rows[6].report.error, 3);

  // Smallest S: the temporary ME tree among the K2P reports, and the one
  // report of a distance matrix; by S the bad rows come last.
  EXPECT_EQ(smallest_sum_rows(set), (std::vector<int>{1, 7}));
  EXPECT_EQ(table_order(set, true), (std::vector<int>{1, 3, 5, 0, 7, 2, 4, 6}));
  EXPECT_EQ(table_order(set, false), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// Data sets whose names share their first letters are tables of their own.
TEST(ReportSet, DataSetsSharingTheirFirstLettersStayApart) {
  namespace fs = std::filesystem;
  const vxtest::TempFolder tmp("report-set");
  const fs::path& dir = tmp.path;
  const std::string report = read_file(kSet + "/PRIM0000.tre");
  for (const char* f : {"CYTB120000.tre", "CYTB120001.tre", "CYTB130000.tre", "CYTB0000.tre"})
    std::ofstream(dir / f, std::ios::binary) << report;
  const ReportSet set = load_report_set((dir / "CYTB120001.tre").string());
  EXPECT_EQ(set.stem, "CYTB12");
  ASSERT_EQ(set.rows.size(), 2u);
  EXPECT_EQ(set.rows[0].file, "CYTB120000.tre");
  EXPECT_EQ(set.rows[1].file, "CYTB120001.tre");
  EXPECT_EQ(load_report_set((dir / "CYTB0000.tre").string()).rows.size(), 1u);
}

TEST(ReportSet, CorrectionShortNames) {
  struct Case {
    bool sequences;
    const char* distance;
    const char* shown;
  };
  const Case cases[] = {
      {true, "Proportion of differences", "p-dist"},
      {true, "Amino acid (Poisson correction)", "Poisson"},
      {true, "Jukes & Cantor's (1969) model", "JC69"},
      {true, "Kimura's (1980) two-parameter model", "K2P"},
      {true, "Gamma Poisson correction", "Gamma"},
      {true, "Jukes & Cantor's + gamma (a = 0.50)", "jc-gamma"},
      {true, "Kimura's 2-parameter + gamma (a = 2.00)", "k2p-gamma"},
      {true, "Tamura & Nei's (1993) model", "tn93"},
      {true, "Tamura & Nei's (1993) + gamma (a = 0.50)", "tn93-gamma"},
      {true, "", "?"},
      {false, "", "matrix"},
  };
  for (const Case& c : cases) {
    Report r;
    r.sequences = c.sequences;
    r.distance = c.distance;
    EXPECT_EQ(correction_text(r), c.shown) << c.distance;
  }
}

// S is compared only between reports of one distance correction: each
// correction present has its own smallest (ties all marked); unreadable
// rows and rows without S take no part.
TEST(ReportSet, SmallestSumWithinEachCorrection) {
  struct Row {
    const char* distance;  // nullptr: a distance matrix
    double sum;            // < 0: no S line
    int error;
  };
  const char* const kP = "Proportion of differences";
  const char* const kK2P = "Kimura's (1980) two-parameter model";
  const char* const kGamma = "Gamma Poisson correction";
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::vector<int> marked;
  };
  const Case cases[] = {
      {"p-distance NJ below a K2P ME tree", {{kP, 1.0, 0}, {kK2P, 1.2, 0}}, {0, 1}},
      {"two of each, interleaved",
       {{kK2P, 1.3, 0}, {kP, 1.4, 0}, {kK2P, 1.25, 0}, {kP, 1.1, 0}},
       {2, 3}},
      {"a tie within one correction", {{kK2P, 1.0, 0}, {kK2P, 1.5, 0}, {kK2P, 1.0, 0}}, {0, 2}},
      {"matrix beside sequences", {{nullptr, 5.0, 0}, {kK2P, 1.0, 0}, {nullptr, 4.0, 0}}, {1, 2}},
      {"bad and S-less rows ignored",
       {{kGamma, 0.1, 2}, {kGamma, -1.0, 0}, {kGamma, 0.9, 0}, {kK2P, -1.0, 0}},
       {2}},
      {"nothing readable", {{kK2P, 0.5, 4}}, {}},
      {"gamma forms with different parameters",
       {{"Tamura & Nei's (1993) + gamma (a = 0.50)", 1.2, 0},
        {"Tamura & Nei's (1993) + gamma (a = 1.00)", 1.1, 0},
        {"Tamura & Nei's (1993) + gamma (a = 0.50)", 1.3, 0}},
       {0, 1}},
  };
  for (const Case& c : cases) {
    ReportSet set;
    for (const Row& row : c.rows) {
      ReportRow r;
      r.report.error = row.error;
      r.report.sequences = row.distance != nullptr;
      r.report.distance = row.distance ? row.distance : "";
      r.report.has_sum = row.sum >= 0.0;
      r.report.sum = row.sum;
      set.rows.push_back(r);
    }
    EXPECT_EQ(smallest_sum_rows(set), c.marked) << c.what;
  }
}

// A set with a short name longer than seven letters gives the kind column
// three of its letters; other sets keep the usual layout.
TEST(ReportSet, WideLayoutForTheLongerShortNames) {
  ReportSet set;
  for (ReportKind kind : {ReportKind::NJ, ReportKind::TemporaryME}) {
    ReportRow r;
    r.serial = static_cast<int>(set.rows.size());
    r.report.kind = kind;
    r.report.n = 8;
    r.report.sequences = true;
    r.report.distance = "Kimura's (1980) two-parameter model";
    r.report.has_sum = true;
    r.report.sum = 0.5;
    set.rows.push_back(r);
  }
  EXPECT_FALSE(wide_corrections(set));
  set.rows[1].report.distance = "Tamura & Nei's (1993) + gamma (a = 0.50)";
  ASSERT_TRUE(wide_corrections(set));
  auto shown = [](std::string line) {
    EXPECT_EQ(line.size(), 80u);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  };
  EXPECT_EQ(shown(table_heading(true)),
            " Ser. Kind      OTUs Corr.      S          D \xF1 sD            Conf.   Signif.  Dt");
  EXPECT_EQ(shown(table_line(set.rows[0], true)), " 0000 NJ           8 K2P        0.500000");
  EXPECT_EQ(shown(table_line(set.rows[1], true)), " 0001 temp. ME     8 tn93-gamma 0.500000");
  EXPECT_EQ(table_heading(true).find("S "), table_heading(false).find("S "));
}

TEST(ReportSet, ReportWithoutSerialIsASetOfItsOwn) {
  const ReportSet set = load_report_set(kSet + "/PRIMX001.tre");
  EXPECT_EQ(set.stem, "");
  ASSERT_EQ(set.rows.size(), 1u);
  EXPECT_EQ(set.rows[0].serial, -1);
  EXPECT_EQ(set.rows[0].report.error, 0);
  EXPECT_EQ(table_line(set.rows[0]).substr(0, 6), " ---- ");
}

}  // namespace
}  // namespace praxol
