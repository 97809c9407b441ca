/*
 * Passes report texts through a temporary file to ReadTreeReport and checks the returned code and
 * the tree left in the globals. For n OTUs a report holds 2n - 3 branch lines, while the tree has
 * 2n - 1 nodes and 2n - 2 branches, because the branch that carries the root is stored as two
 * halves. Malformed reports must give a code from 1 to 5, and the last tests vary names, line ends
 * and missing values. Each test ends with FreeTree, which also runs after a refused report.
 */
#include "display/tree_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "display/tree_model.h"

using namespace glimdar;

namespace {

// Reads report text the way the program reads a chosen file.
int ReadText(const std::string& text) {
  // The stream is written and read in turn, which needs the rewind in between. The code is kept in
  // a variable so that the file is closed for refused reports too.
  std::FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  const int code = ReadTreeReport(f);
  std::fclose(f);
  return code;
}

// A branch line as the analysis program writes it.
std::string Line(int a, int b, const char* values) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%3d and %3d  %s\r\n", a, b, values);
  return buf;
}

// For tests where only the shape of the tree matters.
const char* kPlain = "0.500000 \xF1 0.100000    99.96%";

// The worked four-OTU report: parents 5, 5, 6, 6, 6.
std::string FourOtuReport() {
  // Five branch lines complete a tree of four OTUs, so the sum, the title and the digits behind
  // them must not disturb the reading. The line of OTU 4 also has a longer ending after its
  // percentage.
  return "4 OTUs \r\n1 Human\r\n2 Chimpanzee\r\n3 Gorilla\r\n4 Orangutan\r\n" +
         Line(1, 5, "0.012300 \xF1 0.004500    99.38%") +
         Line(2, 5, "12.500000 \xF1 1.250000    99.96%") +
         Line(3, 6, "250.000000 \xF1 30.000000    99.96%") +
         Line(4, 6, "1.000000 \xF1 0.000000    0.00% (?)") +
         Line(5, 6, "3.500000 \xF1 0.700000    99.96%") + "Sum of branch lengths: 267.012300\r\n" +
         " This is the neighbor-joining tree \r\n0011\r\n\r\n";
}

class Reader : public ::testing::Test {
 protected:
  void TearDown() override { FreeTree(); }
};

TEST_F(Reader, FourOtuReportBuildsTheRootedTree) {
  ASSERT_EQ(ReadText(FourOtuReport()), 0);
  EXPECT_EQ(otuTotal, 4);
  // Nodes 1 to 4 are the OTUs, 5 and 6 come from the report, and 7 = 2 x 4 - 1 is the added root.
  // Five lines give six branches because the last one is split.
  EXPECT_EQ(nodeCount, 7);
  EXPECT_EQ(branchCount, 6);
  EXPECT_EQ(maxNameLength, 10);
  EXPECT_EQ(*nodeTable[2]->name, "Chimpanzee");
  ASSERT_EQ(root, nodeTable[7]);
  // The third line naming node 6 puts the display root on branch 5-6.
  EXPECT_EQ(root->firstChild, nodeTable[5]);
  EXPECT_EQ(root->secondChild, nodeTable[6]);
  EXPECT_EQ(nodeTable[5]->firstChild, nodeTable[1]);
  EXPECT_EQ(nodeTable[5]->secondChild, nodeTable[2]);
  EXPECT_EQ(nodeTable[6]->firstChild, nodeTable[3]);
  EXPECT_EQ(nodeTable[6]->secondChild, nodeTable[4]);
  EXPECT_DOUBLE_EQ(nodeTable[1]->parentBranch->length, 0.0123);
  EXPECT_DOUBLE_EQ(nodeTable[1]->parentBranch->stdError, 0.0045);
  EXPECT_DOUBLE_EQ(nodeTable[3]->parentBranch->length, 250.0);
  // Branch record k comes from the k-th branch line.
  EXPECT_EQ(nodeTable[4]->parentBranch->id, 4);
  // Both halves of the root branch carry its full values.
  for (int k : {5, 6}) {
    EXPECT_EQ(branchTable[k]->upperNode, root);
    EXPECT_DOUBLE_EQ(branchTable[k]->length, 3.5);
    EXPECT_DOUBLE_EQ(branchTable[k]->stdError, 0.7);
  }
  // The fifth line fills two records: 5 belongs to the root's first child and 6 to its second.
  EXPECT_EQ(nodeTable[5]->parentBranch, branchTable[5]);
  EXPECT_EQ(nodeTable[6]->parentBranch, branchTable[6]);
}

TEST_F(Reader, ThreeOtusHangTheThirdOtuFirst) {
  const std::string text = "3 OTUs \r\n1 a\r\n2 b\r\n3 c\r\n" + Line(1, 4, kPlain) +
                           Line(2, 4, kPlain) + Line(3, 4, kPlain);
  ASSERT_EQ(ReadText(text), 0);
  EXPECT_EQ(root->firstChild, nodeTable[3]);
  EXPECT_EQ(root->secondChild, nodeTable[4]);
  EXPECT_EQ(nodeTable[4]->firstChild, nodeTable[1]);
  EXPECT_EQ(nodeTable[4]->secondChild, nodeTable[2]);
}

TEST_F(Reader, ParentNumberedBelowItsChildIsReadReversed) {
  // After an interchange branch 6 can hang from node 5 (n = 5: nodes 6..8).
  const std::string text = "5 OTUs \r\n1 a\r\n2 b\r\n3 c\r\n4 d\r\n5 e\r\n" + Line(1, 6, kPlain) +
                           Line(2, 6, kPlain) + Line(3, 7, kPlain) + Line(4, 8, kPlain) +
                           Line(5, 8, kPlain) + Line(6, 7, kPlain) + Line(7, 8, kPlain);
  ASSERT_EQ(ReadText(text), 0);
  // Child places fill in the order of the lines: OTU 3 names node 7 before node 6 does. Node 8
  // already holds OTUs 4 and 5 when the last line comes, so the root goes on branch 7-8.
  EXPECT_EQ(nodeTable[7]->firstChild, nodeTable[3]);
  EXPECT_EQ(nodeTable[7]->secondChild, nodeTable[6]);
  EXPECT_EQ(root->firstChild, nodeTable[7]);
  EXPECT_EQ(root->secondChild, nodeTable[8]);
}

struct BadReport {
  const char* what;
  std::string text;
  int code;
};

TEST_F(Reader, RejectsMalformedReportsWithTheirMessage) {
  const std::string otus4 = "4 OTUs \r\n1 a\r\n2 b\r\n3 c\r\n4 d\r\n";
  // Code 1 is for the header, 2 for OTU lines out of sequence, 3 for a node number that is missing
  // or out of range, 4 for branches that make no tree and 5 for a node joined to itself. With four
  // OTUs the highest number allowed is 2 x 4 - 2 = 6, so 7, the root's own number, is refused. In
  // "no free slot" four lines name node 5: two can be its children and one could carry the root,
  // but the fourth has no place.
  const BadReport cases[] = {
      {"header of 0", "0 OTUs \r\n", 1},
      {"header without a number", "OTUs\r\n1 a\r\n", 1},
      {"empty file", "", 1},
      {"OTU lines 1, 3, 2", "4 OTUs \r\n1 a\r\n3 c\r\n2 b\r\n4 d\r\n", 2},
      {"same node twice", otus4 + Line(1, 5, kPlain) + Line(5, 5, kPlain), 5},
      {"second number 0", otus4 + Line(1, 0, kPlain), 3},
      {"node beyond 2n-2", otus4 + Line(1, 7, kPlain), 3},
      {"file ends early", otus4 + Line(1, 5, kPlain) + Line(2, 5, kPlain), 3},
      {"two OTUs joined", otus4 + Line(1, 2, kPlain), 4},
      {"n = 2", "2 OTUs \r\n1 a\r\n2 b\r\n" + Line(1, 2, kPlain), 4},
      // A single OTU has no branch to carry the root.
      {"n = 1", "1 OTUs \r\n1 a\r\n", 4},
      {"no free slot",
       otus4 + Line(1, 5, kPlain) + Line(2, 5, kPlain) + Line(3, 5, kPlain) + Line(4, 5, kPlain),
       4},
      // Nodes 6 and 7 name each other: a loop the root never reaches.
      {"loop",
       "5 OTUs \r\n1 a\r\n2 b\r\n3 c\r\n4 d\r\n5 e\r\n" + Line(6, 7, kPlain) + Line(6, 7, kPlain) +
           Line(1, 6, kPlain) + Line(2, 7, kPlain) + Line(3, 8, kPlain) + Line(4, 8, kPlain) +
           Line(5, 8, kPlain),
       4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadText(c.text), c.code) << c.what;
    // A refused report may have built part of a tree, so it is freed before the next case is read.
    FreeTree();
  }
}

TEST(ReaderMessages, FiveMessages) {
  EXPECT_STREQ(FormatErrorMessage(1), "Wrong file header, there must be no. of OTUs");
  EXPECT_STREQ(FormatErrorMessage(2), "Wrong ID number for OTU was found");
  EXPECT_STREQ(FormatErrorMessage(3), "Wrong ID number for node was found");
  EXPECT_STREQ(FormatErrorMessage(4), "Inconsistent branching pattern was found");
  EXPECT_STREQ(FormatErrorMessage(5), "Unidentified file format error");
}

TEST_F(Reader, NamesAreCutAt32AndLoseOnlyTheirOuterBlanks) {
  // 26 capitals and 14 small letters; the cut at 32 falls behind "abcdef".
  const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
  const std::string text = "3 OTUs \r\n1 " + forty + "\r\n2   Abcd   Efghijk  \r\n3\r\n" +
                           Line(1, 4, kPlain) + Line(2, 4, kPlain) + Line(3, 4, kPlain);
  ASSERT_EQ(ReadText(text), 0);
  EXPECT_EQ(*nodeTable[1]->name, forty.substr(0, 32));
  EXPECT_EQ(nodeTable[1]->nameLength, 32);
  // The blank after the number is the separator; the two behind it lead.
  EXPECT_EQ(*nodeTable[2]->name, "Abcd   Efghijk");
  EXPECT_EQ(nodeTable[2]->nameLength, 14);
  // The line of OTU 3 holds a number and nothing else, which is accepted as an empty name.
  EXPECT_EQ(nodeTable[3]->nameLength, 0);
  // The longest name is measured after the cut, so it is 32 and not 40.
  EXPECT_EQ(maxNameLength, 32);
}

// A number scan that skips white space would run over the line end and take the "2" of the next
// line as the missing standard error. The error has to become 0 instead, and OTU 2 has to keep its
// parent and values.
TEST_F(Reader, LineEndingAfterItsLengthKeepsTheNextLineWhole) {
  const std::string text = "3 OTUs \r\n1 a\r\n2 b\r\n3 c\r\n  1 and   4  0.250000\r\n" +
                           Line(2, 4, "0.500000 \xF1 0.100000    99.96%") + Line(3, 4, kPlain);
  ASSERT_EQ(ReadText(text), 0);
  EXPECT_DOUBLE_EQ(nodeTable[1]->parentBranch->length, 0.25);
  EXPECT_DOUBLE_EQ(nodeTable[1]->parentBranch->stdError, 0.0);
  EXPECT_EQ(nodeTable[2]->parent, nodeTable[4]);
  EXPECT_DOUBLE_EQ(nodeTable[2]->parentBranch->length, 0.5);
  EXPECT_DOUBLE_EQ(nodeTable[2]->parentBranch->stdError, 0.1);
}

// Here the line stops after a blank behind the error, with no percentage. Skipping the rest of the
// line must end at its own CR LF, or the line of OTU 2 would be lost.
TEST_F(Reader, LineEndingAfterItsStandardErrorKeepsTheNextLineWhole) {
  const std::string text =
      "3 OTUs \r\n1 a\r\n2 b\r\n3 c\r\n  1 and   4  0.250000 \xF1 0.050000 \r\n" +
      Line(2, 4, "0.500000 \xF1 0.100000    99.96%") + Line(3, 4, kPlain);
  ASSERT_EQ(ReadText(text), 0);
  EXPECT_DOUBLE_EQ(nodeTable[1]->parentBranch->stdError, 0.05);
  EXPECT_EQ(nodeTable[2]->parent, nodeTable[4]);
  EXPECT_DOUBLE_EQ(nodeTable[2]->parentBranch->length, 0.5);
  // The root can sit above OTU 3 only if all three branch lines were read, since the first two
  // fill node 4.
  EXPECT_EQ(nodeTable[3]->parent, root);
}

TEST_F(Reader, UntestedEndingAndBlankLinesAndBareLineFeeds) {
  // Empty lines between the parts are skipped; bare LF ends work as well.
  const std::string text =
      "\n3 sequences \n\n1 a\n2 b\n3 c\n\n"
      "  1 and   4  0.500000 \xF1 0.000000  0% (not tested)\n"
      "  2 and   4  0.700000 \xF1 0.000000  0% (not tested)\n"
      "  3 and   4  1.250000 \xF1 0.000000  0% (not tested)\n";
  // Only the number in the header counts, so "sequences" does as well as "OTUs". The text after
  // the error may also differ from the usual percentage.
  ASSERT_EQ(ReadText(text), 0);
  EXPECT_EQ(*nodeTable[3]->name, "c");
  EXPECT_DOUBLE_EQ(nodeTable[2]->parentBranch->length, 0.7);
  EXPECT_DOUBLE_EQ(root->firstChild->parentBranch->length, 1.25);
}

}  // namespace
