#include <gtest/gtest.h>

#include <string>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/input/distance_matrix_file.h"
#include "analysis/input/site_reader.h"
#include "input_test_support.h"

namespace fen {
namespace {

using test::TempFolder;

// Eight sites of four sequences, one site per line, laid out with blanks, a
// zero byte and CR LF line ends:
//   1 AAAA constant        2 A... constant ('.' = first)   3 aAAA constant (case)
//   4 ---- all gaps        5 ANAA one unknown              6 AGAA variable
//   7 A-AC gap, variable   8 .AC. first is '.', the others '.' copy it
const char kSites[] =
    "test set\r\n4, 8,\r\none\r\ntwo\r\nthree\r\nfour\r\n"
    "AAAA\r\nA...\r\na A A A\r\n----\r\nANAA\r\nAG\0AA\r\nA-AC\r\n.AC.\r\n";

struct RuleCase {
  int16_t exclude;
  int32_t retained;  // L after the rule
  std::vector<std::string> stored;
  std::vector<int64_t> bases;  // A, C, G, T over the retained sites, constant ones too
};

const RuleCase kRules[] = {
    // Complete deletion drops 4, 5, 7; keeps the variable 6 and 8.
    // Bases of 1, 2, 3, 6, 8: A 4 + 4 + 4 + 3 + 1, C 1 (site 8), G 1 (site 6).
    {1, 5, {"AGAA", ".AC."}, {16, 1, 1, 0}},
    // Pairwise deletion drops only 4; stores 5 and 7 for their gaps: 5 adds
    // A 3, 7 adds A 2 and C 1.
    {2, 7, {"ANAA", "AGAA", "A-AC", ".AC."}, {21, 2, 1, 0}},
};

SitesRead read_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  int32_t L = 0;
  EXPECT_EQ(header(f, name_set, number_of_OTU, L), 1);
  seq_length = L;
  SitesRead r = read_names_and_sites(f);
  std::fclose(f);
  return r;
}

TEST(SiteReader, BothGapRulesDotsCaseAndConstantSites) {
  TempFolder tmp;
  std::string path = tmp.file("set.POS", std::string(kSites, sizeof kSites - 1));
  for (const auto& c : kRules) {
    reset_analysis_state();
    ExcludeSites = c.exclude;
    DataType = 2;
    ASSERT_EQ(read_file(path), SitesRead::Read);
    EXPECT_EQ(name_set, "test set");
    EXPECT_EQ(number_of_OTU, 4);
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three", "four"}));
    EXPECT_EQ(seq_length, c.retained) << "rule " << c.exclude;
    ASSERT_EQ(number_of_polysites, static_cast<int32_t>(c.stored.size())) << "rule " << c.exclude;
    ASSERT_EQ(seq.size(), c.stored.size() + 1);  // and the scratch row
    for (std::size_t s = 0; s < c.stored.size(); ++s)
      EXPECT_EQ(std::string(seq[s].begin(), seq[s].end()), c.stored[s])
          << "rule " << c.exclude << " site " << s;
    EXPECT_EQ(std::vector<int64_t>(base_count, base_count + 4), c.bases) << "rule " << c.exclude;
  }
}

TEST(SiteReader, ProteinNIsAStateAndATabIsACharacter) {
  TempFolder tmp;
  // Site 1: N and D differ in protein data; site 2 holds a tab as OTU 2's character.
  std::string path = tmp.file("p.POS", "prot\n4, 2,\na\nb\nc\nd\nNDNN\nA\tAA\n");
  reset_analysis_state();
  ExcludeSites = 1;
  DataType = 1;
  ASSERT_EQ(read_file(path), SitesRead::Read);
  EXPECT_EQ(seq_length, 2);
  ASSERT_EQ(number_of_polysites, 2);
  EXPECT_EQ(std::string(seq[0].begin(), seq[0].end()), "NDNN");
  EXPECT_EQ(std::string(seq[1].begin(), seq[1].end()), "A\tAA");
}

TEST(SiteReader, NameLinesAreCutAt79) {
  TempFolder tmp;
  std::string n79(79, 'x'), n80 = std::string(79, 'y') + "Z";
  std::string path = tmp.file(
      "n.POS", "t\r\n4, 1,\r\n" + n79 + "\r\n" + n80 + "\r\nwith blanks \r\nd\r\nACGT\r\n");
  reset_analysis_state();
  ExcludeSites = 1;
  DataType = 2;
  ASSERT_EQ(read_file(path), SitesRead::Read);
  EXPECT_EQ(names[0], n79);
  EXPECT_EQ(names[1], std::string(79, 'y'));
  EXPECT_EQ(names[2], "with blanks ");
}

TEST(SiteReader, ShortFilesAreReportedNotPadded) {
  struct Case {
    const char* bytes;
    SitesRead expected;
  };
  const Case cases[] = {
      {"t\n4, 3,\na\nb\nc\nd\nACGT\nAC", SitesRead::SitesTruncated},
      {"t\n4, 3,\na\nb", SitesRead::NamesTruncated},
      {"t\n3, 3,\na\nb\nc\nACG\nACG\nACG\n", SitesRead::TooFewSequences},
      // Counts beyond their range or beyond what the file holds: refused,
      // never cut to 16 bits nor allocated (ASan would see 48 GB reserved).
      {"t\n65540, 1,\na\nb\nc\nd\nACGT\n", SitesRead::TooFewSequences},
      {"t\n-99999, 1,\na\nb\nc\nd\nACGT\n", SitesRead::TooFewSequences},
      {"t\n4, 99999999999,\na\nb\nc\nd\nACGT\n", SitesRead::SitesTruncated},
      {"t\n32767, 1,\na\nb\nc\nd\nACGT\n", SitesRead::NamesTruncated},
      {"t\n4, 0,\na\nb\nc\nd\n", SitesRead::NoSites},
  };
  TempFolder tmp;
  for (const auto& c : cases) {
    reset_analysis_state();
    ExcludeSites = 1;
    DataType = 2;
    EXPECT_EQ(read_file(tmp.file("short.POS", c.bytes)), c.expected) << c.bytes;
  }
}

TEST(SiteReader, ReadSitesGiveHandCountedDistances) {
  // Pairwise deletion on kSites, stored sites ANAA, AGAA, A-AC, .AC. and L = 7.
  // Pair (1,2): N at site 5 and '-' at site 7 -> c = 2, differences at sites
  // 6 (A/G) and 8 ('.'/A) -> p = 2/(7-2).
  // Pair (1,4): differences at 7 (A/C) and none at 8 ('.' vs '.') -> p = 1/7.
  TempFolder tmp;
  std::string path = tmp.file("set.POS", std::string(kSites, sizeof kSites - 1));
  reset_analysis_state();
  ExcludeSites = 2;
  DataType = 2;
  ASSERT_EQ(read_file(path), SitesRead::Read);
  allocate();
  DistanceType = 1;
  fill_distances();
  EXPECT_FLOAT_EQ(d[0][1], 0.4f);
  EXPECT_FLOAT_EQ(d[0][3], 1.0f / 7.0f);
  EXPECT_FLOAT_EQ(d[3][0], d[0][3]);
}

}  // namespace
}  // namespace fen
