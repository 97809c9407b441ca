/*
 * Runs nwk::read_newick and nwk::read_nexus_tree over short texts and checks the nodes they fill
 * in, or the exact error they give back. A tree is a list of nodes, t.nodes, in which t.root and
 * each node's children are indices, so the checks walk from the root by index. shape() turns that
 * into one string for comparison, while comments are compared node by node. The last test builds a
 * tree by hand, writes it with nwk::newick_text and reads that text back.
 */
#include "newick/newick_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "newick/newick_writer.h"

namespace {

// The shape as text: leaves by name, inner nodes as (...), so a case can
// say what was read in one string.
std::string shape(const nwk::ReadTree& t, int at) {
  // Calls itself once per level of nesting, so it suits the shallow trees of the tables but not
  // the 200000 levels further down.
  const nwk::ReadNode& node = t.nodes[static_cast<std::size_t>(at)];
  // Only leaves give their names. An interior label such as 95 or root is left out, so a label
  // wrongly read as a leaf would show up in the string.
  if (node.children.empty()) return node.name;
  std::string s = "(";
  for (std::size_t k = 0; k < node.children.size(); ++k)
    s += (k ? "," : "") + shape(t, node.children[k]);
  return s + ")";
}

// A node with a single child stays a node: "((a));" must come back with both pairs of parentheses,
// not folded into "(a)".
TEST(NewickReader, ReadsShapeAndNamesDroppingLengthsLabelsAndComments) {
  struct Case {
    const char* text;
    const char* shape;
  };
  const Case cases[] = {
      {"(a,b,(c,d));", "(a,b,(c,d))"},
      {"((a,b),(c,d));", "((a,b),(c,d))"},
      {"(a:0.1,b:2e-3,(c:1,d:.5)95:0.25)root:0;", "(a,b,(c,d))"},
      {"(a[&se=0.1],b,(c,d)[&se=0.2,conf=99.9,boot=87]0.87:0.1)[&saturated=0];", "(a,b,(c,d))"},
      {"[a comment [nested] before] ( a , b ,\n ( c\t, d ) ) ;\n\n", "(a,b,(c,d))"},
      {"('Homo sapiens','it''s',(c_d,'x,y:z'));", "(Homo sapiens,it's,(c_d,x,y:z))"},
      {"(a,b,(c,d))", "(a,b,(c,d))"},  // the ';' at the very end may be missing
      {"(a,(b,(c,(d,e))));", "(a,(b,(c,(d,e))))"},
      {"((a));", "((a))"},
      {"\xEF\xBB\xBF(a,b,(c,d));\r\n", "(a,b,(c,d))"},  // a byte order mark, CR LF
  };
  // The tree and the error are new for each case, so nothing left by one text can help the next
  // one pass.
  for (const Case& c : cases) {
    nwk::ReadTree t;
    std::string error;
    // Stops here on failure, because shape() would follow the root index of a tree that was never
    // filled.
    ASSERT_TRUE(nwk::read_newick(c.text, t, error)) << c.text << ": " << error;
    EXPECT_EQ(shape(t, t.root), c.shape) << c.text;
  }
}

// Each node keeps the comments that follow its label or its length, before
// or after the ':'; a comment before a node belongs to none.
TEST(NewickReader, KeepsEachNodesComments) {
  nwk::ReadTree t;
  std::string error;
  // [&U] and [x] stand before a node and must vanish. The third child has a comment on either side
  // of its label and length, the second of them with brackets inside.
  ASSERT_TRUE(nwk::read_newick(
      "[&U] ([x]a[&se=0.1],b[p] : 1 [q][r],(c,d)[&boot=87]0.87:0.1[&z [nested]])[&root];", t,
      error))
      << error;
  const nwk::ReadNode& root = t.nodes[static_cast<std::size_t>(t.root)];
  ASSERT_EQ(root.children.size(), 3u);
  // Turns a position among the root's children into the node itself, by way of its index in
  // t.nodes.
  auto node = [&](int k) -> const nwk::ReadNode& {
    return t.nodes[static_cast<std::size_t>(root.children[static_cast<std::size_t>(k)])];
  };
  EXPECT_EQ(node(0).comments, "&se=0.1");
  // Several comments on one node are joined by commas into one string: p from before the ':', then
  // q and r from after the length.
  EXPECT_EQ(node(1).comments, "p,q,r");
  EXPECT_EQ(node(2).comments, "&boot=87,&z [nested]");
  EXPECT_EQ(t.nodes[static_cast<std::size_t>(node(2).children[0])].comments, "");
  EXPECT_EQ(root.comments, "&root");
}

// Lines and columns count from 1, and an unclosed parenthesis, quote or comment is reported where
// it was opened. In "(a,b));" the second ')' is the sixth character, and a byte order mark in
// front leaves that column at 6.
TEST(NewickReader, RefusesBrokenTextSayingWhere) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "holds no tree"},
      {" \n[only a comment]\n", "holds no tree"},
      {"((a,b),c", "the text ends before the '(' at line 1, column 1 is closed"},
      {"(a,\n(b,c);",
       "the ';' at line 2, column 6 comes before the '(' at line 1, column 1 is closed"},
      {"(a,b));", "a ')' that closes no '(' at line 1, column 6"},
      {"\xEF\xBB\xBF(a,b));", "a ')' that closes no '(' at line 1, column 6"},
      {"a,b;", "a ',' outside every parenthesis at line 1, column 2"},
      {"(a,,b);", "a leaf without a name before ',' at line 1, column 4"},
      {"(a,b,());", "a leaf without a name before ')' at line 1, column 7"},
      {"(a,'b,c);", "the quoted name opened at line 1, column 4 is never closed"},
      {"(a,b[,c);", "the comment opened at line 1, column 5 is never closed"},
      {"(a:x1,b,c);", "the branch length 'x1' at line 1, column 4 is not a number"},
      {"(a:,b,c);", "the branch length '' at line 1, column 4 is not a number"},
      {"(a,b,c);\n(a,c,b);", "a second tree (one tree at a time) begins at line 2, column 1"},
      {"(a,b,c)x y;", "'y' where ',', ')' or ';' is expected at line 1, column 10"},
  };
  for (const Case& c : cases) {
    nwk::ReadTree t;
    std::string error;
    EXPECT_FALSE(nwk::read_newick(c.text, t, error)) << c.text;
    // The whole message is compared, so a change of wording in the reader has to be made here too.
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(NewickReader, DeepNestingNeedsNoDeepStack) {
  constexpr int kDepth = 200000;
  std::string text;
  // Gives "(x0,(x1,(x2,": each level holds one leaf and the next level, so the depth grows with
  // every step. A reader that called itself per level would risk running out of stack.
  for (int k = 0; k < kDepth; ++k) text += "(x" + std::to_string(k) + ",";
  text += "y";
  text += std::string(kDepth, ')') + ";";
  nwk::ReadTree t;
  std::string error;
  ASSERT_TRUE(nwk::read_newick(text, t, error)) << error;
  // Leaves are taken from leaf_names(), since shape() would itself go 200000 calls deep.
  const std::vector<std::string> leaves = nwk::leaf_names(t, t.root);
  // One x leaf per level and the single y at the bottom, 200001 in all.
  ASSERT_EQ(leaves.size(), static_cast<std::size_t>(kDepth) + 1);
  EXPECT_EQ(leaves.front(), "x0");
  EXPECT_EQ(leaves.back(), "y");
}

TEST(NewickReader, TheFirstTreeOfANexusFileNamedByItsTranslateTable) {
  // Semicolons inside a quoted name and inside a comment must not end a command. The second tree
  // pairs 1 with 3, so reading it instead of the first would give another shape.
  const std::string nexus =
      "#NEXUS\n"
      "[written by hand]\n"
      "BEGIN TAXA; DIMENSIONS NTAX=4; TAXLABELS a b 'c;d' e; END;\n"
      "begin trees;\n"
      "  translate 1 Homo_sapiens, 2 'Pan troglodytes', 3 'c;d', 4 Gorilla;\n"
      "  tree best [&lnL=-12.5] = [&U] ((1:0.1,2:0.2)[x;y]:0.05,3,4);\n"
      "  tree other = ((1,3),2,4);\n"
      "end;\n";
  nwk::ReadTree t;
  std::string error;
  // The mark may be in either case and follow blanks or a byte order mark, but it has to come
  // before everything else.
  ASSERT_TRUE(nwk::is_nexus("\n  #nexus\n"));
  ASSERT_TRUE(nwk::is_nexus("\xEF\xBB\xBF#NEXUS\n"));
  ASSERT_FALSE(nwk::is_nexus("(a,b,c); [#NEXUS]"));
  ASSERT_TRUE(nwk::read_nexus_tree(nexus, t, error)) << error;
  // Keys 1 to 4 are replaced by the table's names: quotes are gone, the underscore stays.
  EXPECT_EQ(shape(t, t.root), "((Homo_sapiens,Pan troglodytes),c;d,Gorilla)");
  // Without a table the names are the tree's own.
  ASSERT_TRUE(
      nwk::read_nexus_tree("#NEXUS\nBEGIN TREES;\nTREE t = (a,b,(c,d));\nEND;\n", t, error));
  EXPECT_EQ(shape(t, t.root), "(a,b,(c,d))");

  struct Case {
    const char* text;
    const char* error;
  };
  // Positions count from the start of the whole NEXUS text, not of the tree. In the last case the
  // comma between "1 a" and "2 b" is absent.
  const Case cases[] = {
      {"#NEXUS\nBEGIN DATA; MATRIX a ACGT; END;\n", "a NEXUS file without a tree in a TREES block"},
      {"#NEXUS\nBEGIN TREES;\n TREE t = (a,(b,c);\nEND;\n",
       "the ';' at line 3, column 19 comes before the '(' at line 3, column 11 is closed"},
      {"#NEXUS\nBEGIN TREES; TRANSLATE 1 a 2 b; TREE t = (1,2,3); END;",
       "a TRANSLATE table that is not pairs of a key and a name at line 2, column 29"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(nwk::read_nexus_tree(c.text, t, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// The report's twin, quoted names and comments included, reads back with
// the names as the data have them.
TEST(NewickReader, ReadsWhatTheWriterWrites) {
  nwk::Tree t;
  t.names = {"Homo sapiens", "Pan", "it's", "Gorilla (west)"};
  // The report's drawing of 4 OTUs: 1, 2 under node 5; 3, 4 and 5 under the root 6.
  const int parents[5] = {5, 5, 6, 6, 6};
  // Nodes are numbered from 1, with OTU k + 1 named by names[k]. The last turn, k = 4, hangs the
  // interior node 5 on the root 6.
  for (int k = 0; k < 5; ++k) {
    nwk::Branch b;
    b.child = k + 1;
    b.parent = parents[k];
    b.length = 0.1 * (k + 1);
    b.se = 0.01;
    b.conf = 95.0;
    b.support = nwk::Support::Level;
    t.branches.push_back(b);
  }
  t.saturated_pairs = 1;
  const std::string text = nwk::newick_text(t);
  ASSERT_FALSE(text.empty());
  nwk::ReadTree read;
  std::string error;
  ASSERT_TRUE(nwk::read_newick(text, read, error)) << text << error;
  // The root's children come in branch order, 3, 4 and 5, and node 5 then opens into 1 and 2. The
  // names therefore start with the third.
  EXPECT_EQ(nwk::leaf_names(read, read.root),
            (std::vector<std::string>{"it's", "Gorilla (west)", "Homo sapiens", "Pan"}))
      << text;
}

}  // namespace
