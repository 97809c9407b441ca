// Distance matrices as other programs write them, read against the same
// values in the program's own layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/input/matrix_layouts.h"

namespace fen {
namespace {

// Five OTUs; the lower triangle written by hand in the saved layout.
const char kDis[] =
    "five OTUs\r\n5, 120,\r\nAlpha\r\nBeta\r\nGamma\r\nDelta\r\nEpsilon\r\n"
    " 0.100000,\r\n"
    " 0.250000, 0.125000,\r\n"
    " 1.000000, 0.500000, 0.333333,\r\n"
    " 0.000400, 2.000000, 3.500000, 0.123457,\r\n";

// The names in row order, shared by the saved text and the layouts whose names fit one word. Keep
// it above kLayouts: the table copies it, and objects in one file are initialised in the order
// they are defined.
const std::vector<std::string> kNames = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"};

// One text to be read and what it must give. The distances are not listed here, because they have
// to equal those of kDis; names are, since the strict layouts carry blanks and longer names.
struct LayoutCase {
  const char* label;
  const char* text;
  bool exact;  // the same decimal text: the same float; exponents within rounding
  std::vector<std::string> names;
};

// Every text holds the distances of kDis, so a change to one value there must be made in each
// entry here. Square texts add a zero diagonal and the mirrored half. In the strict ones the name
// fills ten characters: "Delta_x_yz" is exactly ten, so the 1.000000 that follows needs no blank
// before it. In the exponent case 35e-1 stands for 3.5 and 4e-04 for 0.0004.
const LayoutCase kLayouts[] = {
    {"square, relaxed",
     "5\n"
     "Alpha 0.000000 0.100000 0.250000 1.000000 0.000400\n"
     "Beta 0.100000 0.000000 0.125000 0.500000 2.000000\n"
     "Gamma 0.250000 0.125000 0.000000 0.333333 3.500000\n"
     "Delta 1.000000 0.500000 0.333333 0.000000 0.123457\n"
     "Epsilon 0.000400 2.000000 3.500000 0.123457 0.000000\n",
     true, kNames},
    {"lower, relaxed, CR LF, tabs, blank lines",
     "   5\r\nAlpha\r\nBeta\t0.100000\r\n\r\nGamma\t0.250000\t0.125000\r\n"
     "Delta 1.000000 0.500000 0.333333\r\nEpsilon 0.000400 2.000000 3.500000 0.123457\r\n\r\n",
     true, kNames},
    {"square, strict names with blanks and a name run into its value",
     "    5\n"
     "Alpha one 0.000000 0.100000 0.250000 1.000000 0.000400\n"
     "Beta      0.100000 0.000000 0.125000 0.500000 2.000000\n"
     "Gamma ray 0.250000 0.125000 0.000000 0.333333 3.500000\n"
     "Delta_x_yz1.000000 0.500000 0.333333 0.000000 0.123457\n"
     "Epsilon   0.000400 2.000000 3.500000 0.123457 0.000000\n",
     true,
     {"Alpha one", "Beta", "Gamma ray", "Delta_x_yz", "Epsilon"}},
    {"lower, strict",
     "5\nAlpha one\nBeta      0.100000\nGamma ray 0.250000 0.125000\n"
     "Delta     1.000000 0.500000 0.333333\nEpsilon   0.000400 2.000000 3.500000 0.123457\n",
     true,
     {"Alpha one", "Beta", "Gamma ray", "Delta", "Epsilon"}},
    {"square, values wrapped over lines",
     "    5\n"
     "Alpha      0.000000  0.100000  0.250000\n  1.000000  0.000400\n"
     "Beta       0.100000  0.000000\n  0.125000  0.500000\n  2.000000\n"
     "Gamma      0.250000  0.125000  0.000000  0.333333  3.500000\n"
     "Delta      1.000000  0.500000  0.333333  0.000000\n0.123457\n"
     "Epsilon    0.000400  2.000000  3.500000  0.123457  0.000000\n",
     true, kNames},
    {"lower, exponents",
     "5\nAlpha\nBeta 1.0e-01\nGamma 2.5E-01 1.25e-1\nDelta 1 5e-1 3.33333e-01\n"
     "Epsilon 4e-04 2.0E+00 35e-1 1.23457e-01\n",
     false, kNames},
    {"square in the saved layout",
     "five OTUs\n5, 120,\nAlpha\nBeta\nGamma\nDelta\nEpsilon\n"
     " 0.000000, 0.100000, 0.250000, 1.000000, 0.000400,\n"
     " 0.100000, 0.000000, 0.125000, 0.500000, 2.000000,\n"
     " 0.250000, 0.125000, 0.000000, 0.333333, 3.500000,\n"
     " 1.000000, 0.500000, 0.333333, 0.000000, 0.123457,\n"
     " 0.000400, 2.000000, 3.500000, 0.123457, 0.000000,\n",
     true, kNames},
};

TEST(MatrixLayouts, EveryLayoutGivesTheSameDistancesAsTheSavedOne) {
  ParsedMatrix want;
  // Stops the test on failure, since every later comparison is made against this matrix.
  ASSERT_EQ(parse_matrix(kDis, want).kind, MatrixRead::Read);
  EXPECT_EQ(want.title, "five OTUs");
  EXPECT_EQ(want.names, kNames);
  // Built digit by digit: within rounding of the nearest float.
  EXPECT_FLOAT_EQ(parsed_distance(want, 3, 2), 0.333333f);
  // The order of the two indices does not matter, and the diagonal answers 0 although the saved
  // text holds no value for it.
  EXPECT_EQ(parsed_distance(want, 2, 3), parsed_distance(want, 3, 2));
  EXPECT_EQ(parsed_distance(want, 4, 4), 0.0f);
  for (const LayoutCase& c : kLayouts) {
    ParsedMatrix got;
    const MatrixProblem p = parse_matrix(c.text, got);
    ASSERT_EQ(p.kind, MatrixRead::Read) << c.label << ": line " << p.line << ": " << p.what;
    EXPECT_EQ(got.names, c.names) << c.label;
    // A square text must come out at the same length as a triangle, its second half checked and
    // dropped. The assertion also keeps the index k below within got.lower.
    ASSERT_EQ(got.lower.size(), want.lower.size()) << c.label;
    for (std::size_t k = 0; k < want.lower.size(); ++k) {
      // Equal digits must give equal floats, so these are compared exactly. An exponent reaches
      // the value by other arithmetic (35e-1 against 3.500000) and may end a few units in the last
      // place away, which EXPECT_FLOAT_EQ allows.
      if (c.exact)
        EXPECT_EQ(got.lower[k], want.lower[k]) << c.label << " value " << k;
      else
        EXPECT_FLOAT_EQ(got.lower[k], want.lower[k]) << c.label << " value " << k;
    }
  }
}

struct BadCase {
  const char* text;
  MatrixRead kind;
  int line;
  const char* what;
};

const BadCase kBad[] = {
    // PHYLIP
    {"4\nA\nB 0.1\nC 0.2 0.3\nD 0.4 0.5\n", MatrixRead::Truncated, 5,
     "row 'D' has 2 of its 3 values"},
    {"4\nA 0 0.1 0.2 0.3\nB 0.1 0 0.4\nC 0.2 0.4 0 0.5\nD 0.3 0.4 0.5 0\n", MatrixRead::Malformed,
     3, "row 'B' has 3 of its 4 values"},
    {"4\nA\nB 0.1\nC 0.2 abc\nD 0.4 0.5 0.6\n", MatrixRead::NotANumber, 4, "'abc' is not a number"},
    {"4\nA\nB 0,1\nC 0,2 0,3\nD 0,4 0,5 0,6\n", MatrixRead::Malformed, 3, "decimal comma in '0,1'"},
    {"4\nA 0 0.1 0.2 0.3\nB 0.1000002 0 0.4 0.5\nC 0.2 0.4 0 0.6\nD 0.3 0.5 0.6 0\n",
     MatrixRead::Malformed, 3, "not symmetric: row 2, column 1"},
    {"4\nA 0 0.1 0.2 0.3\nB 0.1 0.01 0.4 0.5\nC 0.2 0.4 0 0.6\nD 0.3 0.5 0.6 0\n",
     MatrixRead::Malformed, 3, "row 2 has no 0 on the diagonal"},
    {"4\nA\nB -0.1\nC 0.2 0.3\nD 0.4 0.5 0.6\n", MatrixRead::Malformed, 3, "negative value '-0.1'"},
    {"4\nA\nB 0.1\nA 0.2 0.3\nD 0.4 0.5 0.6\n", MatrixRead::Malformed, 4,
     "name 'A' given twice (line 2)"},
    {"4\nA\nB 0.1 0.7\nC 0.2 0.3\nD 0.4 0.5 0.6\n", MatrixRead::Malformed, 3,
     "row 'B' holds too many values (1 wanted)"},
    {"4\nA\nB 0.1\nC 0.2 0.3\nD 0.4 0.5 0.6\n4\nA\n", MatrixRead::Malformed, 6,
     "more rows than the 4 OTUs"},
    {"4\nA\nB 0.1\n", MatrixRead::Truncated, 3, "the file ends after 2 of 4 rows"},
    {"3\nA\nB 0.1\nC 0.2 0.3\n", MatrixRead::TooFewOTUs, 1, ""},
    {"40000\nA\n", MatrixRead::Malformed, 1, "40000 OTUs; at most 32767"},
    {"4 6\nHomo sap  ACGTAC\nPan trog  ACGTAA\nGorilla g.ACGTTC\nPongo     AC-TAC\n",
     MatrixRead::Malformed, 1, "an alignment, not a distance matrix"},
    // the saved layout
    {"t\n4, 0,\na\nb\nc\nd\n0,1;\n0,2; 0,3;\n0,4; 0,5; 0,6;\n", MatrixRead::Malformed, 7,
     "decimal comma in '0,1'"},
    {"t\n4, 0,\na\nb\nc\nd\n 1,\n 2, 3,\n 4, 5, 6,\n 7,\n", MatrixRead::Malformed, 10,
     "more values than a lower triangle of 4"},
    {"t\n4, 0,\na\nb\nc\nd\n 0, 1, 2, 3,\n 1, 0, 4, 5,\n 2, 4, 0, 6,\n 3, 5, 7, 0,\n",
     MatrixRead::Malformed, 10, "not symmetric: row 4, column 3"},
    {"t\n4, 0,\na\nb\na\nd\n 1,\n 2, 3,\n 4, 5, 6,\n", MatrixRead::Malformed, 5,
     "name 'a' given twice (line 3)"},
    {"t\n4, 0,\na\nb\nc\nd\n 1,\n 2, 3,\n 4, x5, 6,\n", MatrixRead::NotANumber, 9,
     "'x5' is not a number"},
    {"t\nno counts\na\n", MatrixRead::Malformed, 2, "no count of OTUs"},
    {"t\n4, 0,\na\nb\nc\nd\n 1,\n 2, 3,\n 4, 5,", MatrixRead::Truncated, 0, ""},
};

TEST(MatrixLayouts, MalformedMatricesAreNamedByLineAndFault) {
  for (const BadCase& c : kBad) {
    ParsedMatrix m;
    // Names and distances start empty, so they could not show whether a failed read leaves the
    // caller's contents alone; a title set beforehand does.
    m.title = "untouched";
    const MatrixProblem p = parse_matrix(c.text, m);
    EXPECT_EQ(p.kind, c.kind) << c.text;
    EXPECT_EQ(p.line, c.line) << c.text;
    EXPECT_EQ(p.what, c.what) << c.text;
    EXPECT_EQ(m.title, "untouched") << c.text;  // nothing of it is kept
    EXPECT_TRUE(m.names.empty() && m.lower.empty()) << c.text;
  }
}

// Halves that differ only by the rounding of their printing are one value.
TEST(MatrixLayouts, SquareHalvesWithinRoundingAreSymmetric) {
  ParsedMatrix m;
  // Row 2 has 0.30000001 where row 1 has 0.3, a gap of 1e-8 and less than one float step at that
  // size (about 3e-8). The 0.1000002 against 0.1 refused in kBad is some 27 steps apart.
  const MatrixProblem p = parse_matrix(
      "4\nA 0 0.3 0.2 0.3\nB 0.30000001 0 0.4 0.5\nC 0.2 0.4 0 0.6\nD 0.3 0.5 0.6 0\n", m);
  ASSERT_EQ(p.kind, MatrixRead::Read) << p.what;
  // Compared with a tolerance, so the test does not fix which of the two halves is kept.
  EXPECT_FLOAT_EQ(parsed_distance(m, 1, 0), 0.3f);
}

// A title that is a number alone does not make the saved layout PHYLIP.
TEST(MatrixLayouts, SavedLayoutWithANumberForTitle) {
  ParsedMatrix m;
  // Taken as a PHYLIP count, 2024 would ask for that many rows; the text is to be read as a title,
  // a count of 4 and four names.
  ASSERT_EQ(parse_matrix("2024\n4, 0,\na\nb\nc\nd\n 1,\n 2, 3,\n 4, 5, 6,\n", m).kind,
            MatrixRead::Read);
  EXPECT_EQ(m.title, "2024");
  // The last value of the triangle, so the rows were taken from the right lines to the end.
  EXPECT_EQ(parsed_distance(m, 3, 2), 6.0f);
}

TEST(MatrixLayouts, NumberValues) {
  struct Case {
    const char* token;
    bool ok;
    float value;
  };
  // The whole token has to be a finite decimal number. An exponent without digits, a second point,
  // a lone sign and an empty token fail, as do "nan" and "inf", and 1e999 because it overflows.
  const Case cases[] = {
      {"0.5", true, 0.5f},         {"-12.25", true, -12.25f},
      {".5", true, 0.5f},          {"3e2", true, 300.0f},
      {"1.5E-05", true, 1.5e-05f}, {"7", true, 7.0f},
      {"1.5e", false, 0},          {"nan", false, 0},
      {"inf", false, 0},           {"1e999", false, 0},
      {"0,5", false, 0},           {"-", false, 0},
      {"1.2.3", false, 0},         {"", false, 0},
  };
  for (const Case& c : cases) {
    float v = -1;
    EXPECT_EQ(number_value(c.token, v), c.ok) << c.token;
    // After a refusal the content of v is left open; only the return value counts.
    if (c.ok) {
      EXPECT_FLOAT_EQ(v, c.value) << c.token;
    }
  }
}

}  // namespace
}  // namespace fen
