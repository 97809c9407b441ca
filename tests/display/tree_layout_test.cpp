/*
 * Feeds small report texts through a temporary file into the tree reader, then checks where nodes
 * land and what the branch labels say. LoadText leaves a counted and ordered tree in the globals
 * root and nodeTable. A test then either calls LayoutTree and looks at positions and label pieces,
 * or draws the page with SetPageGeometry and RedrawTree and reads the cells back. The fixture
 * frees the tree after each test; the number formatting tests at the end need no tree. Expected
 * strings are split after \xF1 because a hex escape would swallow the digits behind it.
 */
#include "display/tree_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/text_page.h"
#include "display/toolkit/screen.h"
#include "display/tree_model.h"
#include "display/tree_reader.h"

using namespace glimdar;

namespace {

// The rewind is required between writing and reading the same stream. A report that is refused
// leaves this helper at the assertion, before any counting. CountSubtrees runs first because
// OrderChildren goes by the subtree sizes.
void LoadText(const std::string& text) {
  std::FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  ASSERT_EQ(ReadTreeReport(f), 0);
  std::fclose(f);
  CountSubtrees(root);
  OrderChildren(root);
}

std::string Line(int a, int b, const char* values) {
  // The longest values used below make a line of 120 characters with its CR LF, so 128 bytes hold
  // it; a longer one would be cut and lose its line end.
  char buf[128];
  std::snprintf(buf, sizeof buf, "%3d and %3d  %s\r\n", a, b, values);
  return buf;
}

// The row cells from..to after writing the pieces over a line of '-'.
std::string Render(const std::vector<PlacedText>& pieces, int from, int to) {
  // Cell number `to` is included, hence to + 1 cells. The pieces are written without a bounds
  // check, so each must lie within columns 0..to. A '-' in the result is a column that no piece
  // covers, or a minus sign.
  std::string row(static_cast<size_t>(to + 1), '-');
  for (const auto& p : pieces)
    for (size_t i = 0; i < p.text.size(); ++i) row[static_cast<size_t>(p.column) + i] = p.text[i];
  return row.substr(static_cast<size_t>(from));
}

class Layout : public ::testing::Test {
 protected:
  void TearDown() override { FreeTree(); }
};

TEST_F(Layout, FourOtusWithTenCharacterNames) {
  LoadText("4 OTUs \r\n1 Human\r\n2 Chimpanzee\r\n3 Gorilla\r\n4 Orangutan\r\n" +
           Line(1, 5, "0.012300 \xF1 0.004500    99.38%") +
           Line(2, 5, "12.500000 \xF1 1.250000    99.96%") +
           Line(3, 6, "250.000000 \xF1 30.000000    99.96%") +
           Line(4, 6, "1.000000 \xF1 0.000000    0.00% (?)") +
           Line(5, 6, "3.500000 \xF1 0.700000    99.96%"));
  ASSERT_EQ(root->levels, 2);
  ComputePageGeometry();
  // 2 x 16 + 6 + 10 + 2 columns, 2n rows.
  EXPECT_EQ(pageWidth, 50);
  EXPECT_EQ(pageHeight, 8);
  LayoutTree();
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(nodeTable[i]->col, 39) << i;  // names from column 40
    EXPECT_EQ(nodeTable[i]->row, 2 * i - 1) << i;
  }
  // Each level is 16 columns wide, so node 5 stands at 6 + 16 = 22. An inner node takes the middle
  // row of its children: (1 + 3) div 2 = 2, (5 + 7) div 2 = 6, and (2 + 6) div 2 = 4 for the root.
  EXPECT_EQ(nodeTable[5]->col, 22);
  EXPECT_EQ(nodeTable[5]->row, 2);
  EXPECT_EQ(nodeTable[6]->row, 6);
  EXPECT_EQ(root->col, 6);
  EXPECT_EQ(root->row, 4);

  // Labels: the sign on the midpoint (39 + 22) div 2 = 30; "<" at 23,
  // the length from 24, the sign at 30, the error from 31, ">" at 37.
  EXPECT_EQ(Render(BranchLabel(*nodeTable[1]), 22, 38),
            "-<0.0123\xF1"
            "0.0045>-");
  // The error takes its decimals from the length beside it: 1.25 alone would get four, but next to
  // 12.500 it gets three. Its five characters end at column 35, so the line shows through at 36
  // before ">" at 37.
  EXPECT_EQ(Render(BranchLabel(*nodeTable[2]), 22, 38),
            "-<12.500\xF1"
            "1.250->-");
  EXPECT_EQ(Render(BranchLabel(*nodeTable[3]), 22, 38),
            "-<250.00\xF1"
            "30.00->-");
  // The root label has its sign on the root's own column 6: the length fills columns 0 to 5, the
  // error 7 to 12, and column 13 stays free.
  EXPECT_EQ(Render(RootLabel(*root->firstChild->parentBranch), 0, 13),
            "3.5000\xF1"
            "0.7000-");
}

TEST_F(Layout, MiddleRowLeansTowardsTheLargerSubtree) {
  // Root over an internal node (OTUs on rows 1 and 3, itself on row 2) and
  // an OTU on row 5: (2 + 5 + 1) div 2 = 4.
  const char* v = "0.100000 \xF1 0.010000    99.96%";
  LoadText("3 OTUs \r\n1 a\r\n2 b\r\n3 c\r\n" + Line(1, 4, v) + Line(2, 4, v) + Line(3, 4, v));
  LayoutTree();
  // The reader hangs OTU 3 first here, so this holds only because OrderChildren moved the subtree
  // of two OTUs to the front.
  ASSERT_EQ(root->firstChild, nodeTable[4]);
  EXPECT_EQ(nodeTable[4]->row, 2);
  EXPECT_EQ(nodeTable[3]->row, 5);
  EXPECT_EQ(root->row, 4);
}

TEST_F(Layout, WideNumbersWidenTheLabelAroundTheMidpoint) {
  const char* v = "0.100000 \xF1 0.010000    99.96%";
  LoadText("4 OTUs \r\n1 a\r\n2 b\r\n3 c\r\n4 d\r\n" +
           Line(1, 5, "-0.012300 \xF1 0.004500    99.38%") +
           Line(2, 5, "1234.500000 \xF1 100.250000    99.96%") + Line(3, 6, v) + Line(4, 6, v) +
           Line(5, 6, v));
  LayoutTree();
  // Midpoint (39 + 22) div 2 = 30: a seven-character length starts at 23,
  // and "<" would fall on the parent's joint at column 22, so it goes.
  EXPECT_EQ(Render(BranchLabel(*nodeTable[1]), 22, 38),
            "--0.0123\xF1"
            "0.0045>-");
  // Column 22 is filler here, 1234.50 fills 23 to 29 and 100.25 fills 31 to 36. In the label
  // before this one the first '-' is filler and the second is the minus sign.
  EXPECT_EQ(Render(BranchLabel(*nodeTable[2]), 22, 38),
            "-1234.50\xF1"
            "100.25>-");
}

// Whatever a report can hold, a label keeps to its branch's line: every
// corner and joint of the tree stays, each label keeps its sign and two
// numbers between the parent's corner and the child.
TEST_F(Layout, LongLabelsKeepTheTreesLines) {
  struct Values {
    const char* line;
    double length, error;
  };
  const Values cases[] = {
      {"10000.500000 \xF1 1.250000    99.96%", 10000.5, 1.25},
      {"-12.500000 \xF1 0.500000    0.00%", -12.5, 0.5},
      {"-10.000000 \xF1 10.000000    0.00%", -10.0, 10.0},
      {"123456.789000 \xF1 99999.990000    99.96%", 123456.789, 99999.99},
      {"-98765432.000000 \xF1 12345678.000000    99.96%", -98765432.0, 12345678.0},
      {"340282346638528859811704183484516925440.000000 \xF1 "
       "340282346638528859811704183484516925440.000000    99.96%",
       3.4028234663852886e38, 3.4028234663852886e38},
      {"-340282346638528859811704183484516925440.000000 \xF1 0.000000    0.00%",
       -3.4028234663852886e38, 0.0},
  };
  // The number a label shows, read back: within half a unit of its last digit.
  auto near = [](const std::string& text, double want) {
    // For "1.2e5" the mantissa has one decimal and the exponent is 5, so the unit is 10^4 and
    // 123456.789 is accepted: it lies 3456.789 away, within 5000. "1.3e5" would be 6543.211 away
    // and fail.
    const size_t e = text.find('e');
    const std::string mantissa = text.substr(0, e);
    const size_t point = mantissa.find('.');
    const int decimals =
        point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    const int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
    const double unit = std::pow(10.0, exponent - decimals);
    const double got = std::strtod(text.c_str(), nullptr);
    // An empty text must be refused explicitly, since strtod reads it as 0 and would match an
    // error of 0. The tiny factor leaves room for binary rounding when the difference is exactly
    // half a unit.
    return !text.empty() && std::fabs(got - want) <= 0.5 * unit * (1 + 1e-9);
  };
  char name[] = "glimdar";
  char* argv[] = {name};
  InitScreen(1, argv);
  OpenPage();
  for (const Values& c : cases) {
    // Seven lines are the 2n - 3 branches of five OTUs. The last one joins nodes 7 and 8 and
    // carries the root, while node 6 under node 7 gives an inner branch with a label of its own.
    // All branches share the same values, so one pair of numbers checks each label.
    LoadText("5 OTUs \r\n1 a\r\n2 b\r\n3 c\r\n4 d\r\n5 e\r\n" + Line(1, 6, c.line) +
             Line(2, 6, c.line) + Line(3, 7, c.line) + Line(6, 7, c.line) + Line(4, 8, c.line) +
             Line(5, 8, c.line) + Line(7, 8, c.line));
    SetPageGeometry();
    RedrawTree();
    // The cast is needed because a plain char may be signed, and 0xDA would then compare as a
    // negative number.
    auto at = [](int col, int row) { return static_cast<unsigned char>(CharAt(col, row)); };
    for (int i = 1; i < 2 * otuTotal; ++i) {
      const TreeNode* x = nodeTable[i];
      if (x == nullptr) continue;
      if (!x->isOtu) {
        EXPECT_EQ(at(x->col, x->firstChild->row), 0xDA) << c.line << " node " << i;
        EXPECT_EQ(at(x->col, x->secondChild->row), 0xC0) << c.line << " node " << i;
        // The root's own row is left out because the sign of the root label stands there instead
        // of a joint.
        if (x != root) {
          EXPECT_EQ(at(x->col, x->row), 0xB4) << c.line << " node " << i;
        }
      } else {
        EXPECT_EQ(at(x->col + 1, x->row), static_cast<unsigned char>(x->name->at(0))) << c.line;
      }
      // The two branches at the root are halves of one report branch, whose values stand in the
      // root label checked after this loop.
      if (x == root || x->parent == root) continue;
      std::string between;
      for (int col = x->parent->col + 1; col < x->col; ++col) between += CharAt(col, x->row);
      const size_t sign = between.find('\xF1');
      ASSERT_NE(sign, std::string::npos) << c.line << " node " << i;
      // The length starts behind the last "<" or line cell before the sign, or at the first column
      // if there is neither, as when a wide number has pushed out the "<". A minus sign is not
      // mistaken for the line, which is drawn with 0xC4. For "<12.500" the "<" is at 0 and the
      // sign at 7, which gives six characters from index 1.
      const size_t from = between.find_last_of("<\xC4", sign);
      const std::string len = between.substr(from == std::string::npos ? 0 : from + 1,
                                             sign - (from == std::string::npos ? 0 : from + 1));
      // Without a ">" or line cell behind the sign, the count becomes larger than the rest of the
      // string and substr takes all of it.
      const std::string err =
          between.substr(sign + 1, between.find_first_of(">\xC4", sign) - sign - 1);
      EXPECT_TRUE(near(len, c.length) && near(err, c.error))
          << c.line << " node " << i << ": [" << between << "]";
    }
    std::string rootRow;
    for (int col = 0; col < rootColumn + levelWidth; ++col) rootRow += CharAt(col, root->row);
    EXPECT_EQ(at(rootColumn, root->row), 0xF1) << c.line << ": [" << rootRow << "]";
    // The length must end directly before the sign. Blanks in front do no harm, as strtod skips
    // them.
    EXPECT_TRUE(near(rootRow.substr(0, rootColumn), c.length)) << c.line << ": [" << rootRow << "]";
    EXPECT_EQ(at(rootColumn, root->firstChild->row), 0xDA) << c.line;
    // TearDown runs once per test, so each case frees its own tree here. FreeTree therefore also
    // has to accept a tree that is already gone.
    FreeTree();
  }
}

// The width is a minimum: shorter text gets blanks in front, longer text is kept whole.
struct FixedCase {
  double value;
  int width, decimals;
  const char* text;
};

TEST(FixedPoint, RoundsHalfUpAndRightAligns) {
  // Ties tell this rounding from printf's, which would turn 2.5 into "2" and 123456789.125 into
  // "123456789.12". A carry may add a digit, as 9.99996 becomes "10.0000", and a negative value
  // that rounds to zero loses its minus sign.
  const FixedCase cases[] = {
      {0.0123, 5, 4, "0.0123"},   {0.0045, 5, 4, "0.0045"},   {12.5, 5, 3, "12.500"},
      {250.0, 5, 2, "250.00"},    {0.01235, 5, 4, "0.0124"},  {0.012349, 5, 4, "0.0123"},
      {2.5, 1, 0, "3"},           {9.99996, 5, 4, "10.0000"}, {-0.0123, 5, 4, "-0.0123"},
      {-0.00001, 5, 4, "0.0000"}, {1.5, 8, 1, "     1.5"},    {0.0, 5, 4, "0.0000"},
      {1234.5, 5, 2, "1234.50"},  {3.14159, 0, 2, "3.14"},    {123456789.125, 3, 2, "123456789.13"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals), c.text) << c.value;
}

// The limits 10 and 100 already belong to the shorter form. This keeps lengths from 0 to below
// 1000 at six characters, as in 9.9900, 99.900 and 100.00, unless rounding carries into a new
// digit.
TEST(FixedPoint, LabelDecimalsByLength) {
  EXPECT_EQ(LabelDecimals(9.99), 4);
  EXPECT_EQ(LabelDecimals(-5.0), 4);
  EXPECT_EQ(LabelDecimals(10.0), 3);
  EXPECT_EQ(LabelDecimals(99.9), 3);
  EXPECT_EQ(LabelDecimals(100.0), 2);
}

}  // namespace
