#include "display/tree_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "display/text_page.h"
#include "display/tree_model.h"
#include "display/tree_reader.h"

using namespace glimdar;

namespace {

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
  char buf[128];
  std::snprintf(buf, sizeof buf, "%3d and %3d  %s\r\n", a, b, values);
  return buf;
}

// The row cells from..to after writing the pieces over a line of '-'.
std::string Render(const std::vector<PlacedText>& pieces, int from, int to) {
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
  EXPECT_EQ(Render(BranchLabel(*nodeTable[2]), 22, 38),
            "-<12.500\xF1"
            "1.250->-");
  EXPECT_EQ(Render(BranchLabel(*nodeTable[3]), 22, 38),
            "-<250.00\xF1"
            "30.00->-");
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
  EXPECT_EQ(Render(BranchLabel(*nodeTable[2]), 22, 38),
            "-1234.50\xF1"
            "100.25>-");
}

struct FixedCase {
  double value;
  int width, decimals;
  const char* text;
};

TEST(FixedPoint, RoundsHalfUpAndRightAligns) {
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

TEST(FixedPoint, LabelDecimalsByLength) {
  EXPECT_EQ(LabelDecimals(9.99), 4);
  EXPECT_EQ(LabelDecimals(-5.0), 4);
  EXPECT_EQ(LabelDecimals(10.0), 3);
  EXPECT_EQ(LabelDecimals(99.9), 3);
  EXPECT_EQ(LabelDecimals(100.0), 2);
}

}  // namespace
