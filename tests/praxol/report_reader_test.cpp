// The report reader: the display program's five faults on the same files,
// and the fields the table and the phylogram take from a good report.
#include "praxol/report_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace praxol {
namespace {

// Report text with LF line ends turned into CR LF, '~' standing for ±.
std::string crlf(std::string s) {
  // The input must hold bare LF: a CR already there would be doubled. The text "a ~" and a line
  // end comes out as 'a', a blank, 0xF1, CR, LF, so a fixture run through this helper cannot
  // contain a literal tilde.
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    // The conditional binds looser than the comparison, so this appends either 0xF1 or the
    // character itself; a line feed passes through here right after its CR.
    out += c == '~' ? '\xF1' : c;
  }
  return out;
}

const char kFourOtus[] =
    "4 sequences \n1 Human\n2 Chimp\n3 Gorilla\n4 Orangutan\n"
    "  1 and   5  0.200000 ~ 0.020000    99.96%\n"
    "  2 and   5  0.100000 ~ 0.060000    90.30% (Roughly)\n"
    "  3 and   6  0.240000 ~ 0.000000    0.00% (?)\n"
    "  4 and   6  -0.010000 ~ 0.040000    0.00%\n"
    "  5 and   6  0.360000 ~ 0.200000    92.82%\n"
    "Distance:  Kimura's (1980) two-parameter model \n"
    "Sum of branch lengths: 1.300000\n";

struct FaultCase {
  const char* what;
  const char* text;
  int error;
};

// Node numbers run from 1 to 2n-2: with three OTUs node 4 is the last one accepted and 5 gives
// error 3. Three OTUs also need three branch lines, so a single good one gives error 3 as well.
// The line "4 and 4" stands alone too, yet must give 5: its own fault has to be reported ahead of
// the lines that do not follow.
const FaultCase kFaults[] = {
    {"header number 0", "0 OTUs \n", 1},
    {"no header number", "OTUs\n1 A\n", 1},
    {"empty file", "", 1},
    {"OTU lines 1, 3, 2", "3 OTUs \n1 A\n3 C\n2 B\n", 2},
    {"branch to node 0", "3 OTUs \n1 A\n2 B\n3 C\n  1 and   0  0.1 ~ 0.0  0% (not tested)\n", 3},
    {"node 2n-1", "3 OTUs \n1 A\n2 B\n3 C\n  1 and   5  0.1 ~ 0.0  0% (not tested)\n", 3},
    {"missing branch lines", "3 OTUs \n1 A\n2 B\n3 C\n  1 and   4  0.1 ~ 0.0  0% (not tested)\n",
     3},
    {"two OTUs (n = 2)", "2 OTUs \n1 A\n2 B\n  1 and   2  0.1 ~ 0.0  0% (not tested)\n", 4},
    {"same node twice", "3 OTUs \n1 A\n2 B\n3 C\n  4 and   4  0.1 ~ 0.0  0% (not tested)\n", 5},
    {"one OTU: no root", "1 OTUs \n1 A\n", 4},
    // Node 6 named four times: its child slots and the root are used up.
    {"node of degree four",
     "4 OTUs \n1 A\n2 B\n3 C\n4 D\n  1 and   6  0.1\n  2 and   6  0.1\n  3 and   6  0.1\n"
     "  4 and   6  0.1\n  5 and   6  0.1\n",
     4},
};

TEST(ReportReader, FaultsGiveTheDisplayProgramsMessages) {
  for (const FaultCase& c : kFaults) {
    const Report r = parse_report(crlf(c.text));
    // A failed case does not stop the loop, and its label says which entry of the table it was.
    EXPECT_EQ(r.error, c.error) << c.what;
  }
  EXPECT_EQ(report_error_text(1), "Wrong file header, there must be no. of OTUs");
  EXPECT_EQ(report_error_text(2), "Wrong ID number for OTU was found");
  EXPECT_EQ(report_error_text(3), "Wrong ID number for node was found");
  EXPECT_EQ(report_error_text(4), "Inconsistent branching pattern was found");
  EXPECT_EQ(report_error_text(5), "Unidentified file format error");
  // Error 6 comes from opening the file, not from its text, so it needs read_report and a path
  // that does not exist.
  EXPECT_EQ(read_report("/nonexistent/praxol/PRIM0000.tre").error, 6);
}

TEST(ReportReader, BranchLinesAndTheLinesAfterThem) {
  const Report r = parse_report(crlf(kFourOtus));
  ASSERT_EQ(r.error, 0);
  EXPECT_TRUE(r.sequences);
  // The counts are asserted before indexing, as a short vector would otherwise be read past its
  // end.
  ASSERT_EQ(r.names.size(), 4u);
  EXPECT_EQ(r.names[3], "Orangutan");
  ASSERT_EQ(r.branches.size(), 5u);
  // Branches keep the order of their lines, and the first number of a line is the child, the
  // second the parent.
  EXPECT_EQ(r.branches[0].child, 1);
  EXPECT_EQ(r.branches[0].parent, 5);
  EXPECT_DOUBLE_EQ(r.branches[0].length, 0.2);
  EXPECT_DOUBLE_EQ(r.branches[0].se, 0.02);
  EXPECT_EQ(r.branches[0].kind, ConfKind::Level);
  EXPECT_DOUBLE_EQ(r.branches[0].conf, 99.96);
  EXPECT_EQ(r.branches[1].kind, ConfKind::Roughly);
  EXPECT_DOUBLE_EQ(r.branches[1].conf, 90.30);
  // The mark "(?)" gives a kind of its own, which report_untested below does not count as
  // untested.
  EXPECT_EQ(r.branches[2].kind, ConfKind::Unknown);
  EXPECT_DOUBLE_EQ(r.branches[3].length, -0.01);
  EXPECT_EQ(r.distance, "Kimura's (1980) two-parameter model");
  EXPECT_TRUE(r.has_sum);
  EXPECT_DOUBLE_EQ(r.sum, 1.3);
  // Cut after the S line: no status, still readable.
  EXPECT_EQ(r.kind, ReportKind::Unknown);
  EXPECT_FALSE(report_untested(r));
}

TEST(ReportReader, StatusLines) {
  const std::string head = std::string(kFourOtus);
  struct Case {
    const char* status;
    ReportKind kind;
    bool non_significant, untested;
    double d, sd, prob, level;
    int dt;
  };
  // For the two tree kinds without a D line the numbers and the -1 are fillers that the loop
  // skips. In the fourth case 7.96 is the confidence reached and 80 the level it is held against.
  const Case cases[] = {
      {" This is the neighbor-joining tree \n", ReportKind::NJ, false, false, 0, 0, 0, 0, -1},
      {" This is the temporary minimum evolution tree. \n", ReportKind::TemporaryME, false, false,
       0, 0, 0, 0, -1},
      {"D ~ sd(D) (Significance) = 0.050000 ~ 0.010000 (99.960000%)\nTopological distance = 2 \n",
       ReportKind::Candidate, false, false, 0.05, 0.01, 99.96, 0, 2},
      {"D ~ sd(D) (Significance) = -0.001000 ~ 0.010000 (7.960000%: Non-significant at 80% "
       "level!)\nTopological distance = 4 \n",
       ReportKind::Candidate, true, false, -0.001, 0.01, 7.96, 80, 4},
      {"D ~ sd(D) (Significance) = 0.020000 ~ ? (D could not be tested: saturated pairs)\n"
       "Topological distance = 2 \n",
       ReportKind::Candidate, false, true, 0.02, 0, 0, 0, 2},
  };
  for (const Case& c : cases) {
    // The status has to follow the S line directly, with the partition row "0011" after it.
    const Report r = parse_report(crlf(head + c.status + "0011\n\n"));
    ASSERT_EQ(r.error, 0) << c.status;
    EXPECT_EQ(r.kind, c.kind) << c.status;
    if (c.kind != ReportKind::Candidate) continue;
    EXPECT_TRUE(r.has_d);
    EXPECT_DOUBLE_EQ(r.d, c.d) << c.status;
    EXPECT_EQ(r.d_untested, c.untested) << c.status;
    EXPECT_EQ(r.non_significant, c.non_significant) << c.status;
    // An untested D has "?" for its standard error and no percentage, so the zeros in its table
    // entry are not compared.
    if (!c.untested) {
      EXPECT_DOUBLE_EQ(r.sd, c.sd);
      EXPECT_DOUBLE_EQ(r.prob, c.prob);
    }
    if (c.non_significant) {
      EXPECT_DOUBLE_EQ(r.significance, c.level);
    }
    EXPECT_TRUE(r.has_dt);
    EXPECT_EQ(r.dt, c.dt);
  }
}

// Numbers beyond what a report can hold are no values: a topological
// distance that is no count of rearrangements, values past single precision.
TEST(ReportReader, NumbersOutOfRangeAreNotTaken) {
  const std::string head = "4 sequences \n1 A\n2 B\n3 C\n4 D\n";
  // Four of the five branch lines; each report below adds its own line for 5 and 6, which
  // completes the tree and can carry the odd numbers.
  const std::string good_branches =
      "  1 and   5  0.2 ~ 0.02  99.96%\n  2 and   5  0.1 ~ 0.06  90.30%\n"
      "  3 and   6  0.24 ~ 0.01  9.00%\n  4 and   6  0.01 ~ 0.04  1.00%\n";
  // 4294967300 is 2^32 + 4: cut to 32 bits it would become 4, a distance the status test accepts
  // for four OTUs. 1e999 overflows even a double.
  for (const char* dt : {"4294967300", "-2", "2.5", "1e999", "9"}) {
    const Report r = parse_report(crlf(head + good_branches + "  5 and   6  0.36 ~ 0.2  92.82%\n" +
                                       "Topological distance = " + dt + " \n"));
    // A refused distance leaves the report readable; only has_dt and dt show that it was dropped.
    ASSERT_EQ(r.error, 0) << dt;
    EXPECT_FALSE(r.has_dt) << dt;
    EXPECT_EQ(r.dt, 0) << dt;
  }
  // Single precision ends near 3.4e38, so 4e38 lies just past it. These values are all finite as
  // doubles, and a test for infinity alone would let them through.
  const Report big =
      parse_report(crlf(head + good_branches + "  5 and   6  1e300 ~ 4e38  1e300%\n" +
                        "Sum of branch lengths: 1e300\n"
                        "D ~ sd(D) (Significance) = 1e300 ~ 0.1 (50.000000%)\n"));
  ASSERT_EQ(big.error, 0);
  // The branch itself stays, with 0 in place of each refused number, whereas S and D are flagged
  // as absent.
  EXPECT_EQ(big.branches[4].length, 0.0);
  EXPECT_EQ(big.branches[4].se, 0.0);
  EXPECT_EQ(big.branches[4].conf, 0.0);
  EXPECT_FALSE(big.has_sum);
  EXPECT_FALSE(big.has_d);
  const Report sd = parse_report(
      crlf(head + good_branches + "  5 and   6  0.36 ~ 0.2  92.82%\n" +
           "D ~ sd(D) (Significance) = 0.5 ~ 1e40 (1e39%: Non-significant at 1e41% level!)\n"));
  // D is in range here, so it is kept although its standard error, confidence and level are each
  // refused and read as 0.
  ASSERT_TRUE(sd.has_d);
  EXPECT_DOUBLE_EQ(sd.d, 0.5);
  EXPECT_EQ(sd.sd, 0.0);
  EXPECT_EQ(sd.prob, 0.0);
  EXPECT_EQ(sd.significance, 0.0);
}

TEST(ReportReader, NamesLinesAndOddButValidLayouts) {
  // Empty lines between the parts; a 40-character name keeps 32; outer
  // blanks go, inner ones stay; an empty name; a branch line that ends
  // after its length (no standard error, the next line read whole); LF only.
  const std::string text =
      "3 OTUs\n\n1   Homo   sapiens  \n2 \n3 ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn\n\n"
      "  1 and   4  0.5\n  2 and   4  0.250000 \xF1 0.000000  0% (not tested)\n"
      "  3 and   4  1.000000 \xF1 0.000000  0% (not tested)\n";
  // Parsed without crlf, to cover bare LF; the text therefore spells 0xF1 itself, and the blank
  // after each escape keeps the digits from joining it.
  const Report r = parse_report(text);
  ASSERT_EQ(r.error, 0);
  EXPECT_FALSE(r.sequences);
  EXPECT_EQ(r.names[0], "Homo   sapiens");
  EXPECT_EQ(r.names[1], "");
  // 26 capitals and 6 small letters make the 32 that are kept.
  EXPECT_EQ(r.names[2], "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef");
  EXPECT_DOUBLE_EQ(r.branches[0].length, 0.5);
  EXPECT_DOUBLE_EQ(r.branches[0].se, 0.0);
  EXPECT_EQ(r.branches[0].kind, ConfKind::Missing);
  // Child 2 shows that the short line before did not swallow the start of this one.
  EXPECT_EQ(r.branches[1].child, 2);
  EXPECT_EQ(r.branches[1].kind, ConfKind::NotTested);
  EXPECT_DOUBLE_EQ(r.branches[2].length, 1.0);
  EXPECT_TRUE(report_untested(r));
  EXPECT_FALSE(r.has_sum);
  // A parent numbered below its child, as after an interchange: read reversed.
  const std::string swapped =
      "4 OTUs \n1 A\n2 B\n3 C\n4 D\n  1 and   5  0.1\n  2 and   6  0.1\n  3 and   5  0.1\n"
      "  4 and   6  0.1\n  5 and   6  0.1\n";
  // Nodes 5 and 6 each meet three branches, 1, 3, 6 and 2, 4, 5, so the pattern is consistent,
  // unlike the node of degree four among the faults.
  EXPECT_EQ(parse_report(swapped).error, 0);
}

}  // namespace
}  // namespace praxol
