/*
 * Checks how a tree given as Newick text becomes side codes for the data set's OTUs. match_names
 * pairs leaves with OTUs and name_problems puts the failures into words. given_tree_codes then
 * gives either the codes or the reasons for refusing the tree. The shape tests go through
 * splits_from, which parses a text, makes the codes, checks them and reduces them to splits, so
 * that different writings of one tree can be compared.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/given_tree.h"
#include "analysis/trees/tree_splits.h"
#include "newick/newick_reader.h"
#include "tests/analysis/search_support.h"

namespace {

using Names = std::vector<std::string>;

TEST(GivenTreeNames, ExactThenCaseThenBlanksAndUnderscores) {
  struct Case {
    const char* what;
    Names leaves, otus;
    std::vector<int> otu;  // of each leaf
    // `extra` and `ambiguous` hold names as the tree spells them, `missing` holds OTU names. A
    // leaf without an OTU of its own has -1 in `otu`, whichever list explains it.
    Names extra, missing, twice, ambiguous;
  };
  // A repeated leaf goes to `twice` and not to `extra`: in A, B, A the second A gets -1 and C is
  // missing. A leaf that fits two OTUs equally well takes neither, so a_b leaves both "A b" and "a
  // B" missing.
  const Case cases[] = {
      {"exact", {"C", "A", "B"}, {"A", "B", "C"}, {2, 0, 1}, {}, {}, {}, {}},
      {"case ignored",
       {"homo", "PAN", "Gorilla"},
       {"Homo", "Pan", "gorilla"},
       {0, 1, 2},
       {},
       {},
       {},
       {}},
      {"underscores for blanks",
       {"Homo_sapiens", "pan__troglodytes ", "Gorilla gorilla"},
       {"Homo sapiens", "Pan troglodytes", "Gorilla_gorilla"},
       {0, 1, 2},
       {},
       {},
       {},
       {}},
      // An exact match is taken before a loose one could take the OTU.
      {"exact first", {"a", "A"}, {"A", "a"}, {1, 0}, {}, {}, {}, {}},
      {"extra and missing", {"A", "B", "X"}, {"A", "B", "C"}, {0, 1, -1}, {"X"}, {"C"}, {}, {}},
      {"a tree of other names",
       {"x", "y", "z"},
       {"A", "B", "C"},
       {-1, -1, -1},
       {"x", "y", "z"},
       {"A", "B", "C"},
       {},
       {}},
      {"a name twice", {"A", "B", "A"}, {"A", "B", "C"}, {0, 1, -1}, {}, {"C"}, {"A"}, {}},
      {"twice, once loosely",
       {"Homo sapiens", "homo_sapiens", "Pan"},
       {"Homo sapiens", "Pan", "Gorilla"},
       {0, -1, 1},
       {},
       {"Gorilla"},
       {"Homo sapiens"},
       {}},
      {"fits two OTUs alike",
       {"a_b", "C"},
       {"A b", "a B", "C"},
       {-1, 2},
       {},
       {"A b", "a B"},
       {},
       {"a_b"}},
  };
  for (const Case& c : cases) {
    const fen::NameMatch m = fen::match_names(c.leaves, c.otus);
    EXPECT_EQ(m.otu, c.otu) << c.what;
    EXPECT_EQ(m.extra, c.extra) << c.what;
    EXPECT_EQ(m.missing, c.missing) << c.what;
    EXPECT_EQ(m.twice, c.twice) << c.what;
    EXPECT_EQ(m.ambiguous, c.ambiguous) << c.what;
    EXPECT_EQ(m.ok(),
              c.extra.empty() && c.missing.empty() && c.twice.empty() && c.ambiguous.empty())
        << c.what;
  }
}

TEST(GivenTreeNames, ProblemsListTheNames) {
  const fen::NameMatch m = fen::match_names({"A", "A", "X", "Y"}, {"A", "B", "C", "D"});
  EXPECT_EQ(fen::name_problems(m),
            (Names{"Not in the data set: X, Y", "Missing from the tree: B, C, D",
                   "Named twice in the tree: A"}));
}

// The splits ('1' the side without OTU 0) of the codes made from `text`.
std::set<std::string> splits_from(const std::string& text, const Names& otus,
                                  std::vector<std::string>* why = nullptr) {
  // The function returns a value, so it cannot use ASSERT; a text that fails to parse is reported
  // and the run goes on.
  nwk::ReadTree t;
  std::string error;
  EXPECT_TRUE(nwk::read_newick(text, t, error)) << text << ": " << error;
  fen::ChMatrix codes;
  std::vector<std::string> reasons;
  // A refused tree gives an empty set; the reasons reach the caller only if it passed `why`.
  if (!fen::given_tree_codes(t, otus, codes, reasons)) {
    if (why) *why = reasons;
    return {};
  }
  const int n = static_cast<int>(otus.size());
  // inconsistency() is passed nothing, so the codes and the OTU count go into the globals before
  // it is called.
  fen::number_of_OTU = static_cast<int16_t>(n);
  fen::branch = codes;
  EXPECT_EQ(searchtest::inconsistency(), "") << text;
  // splits_of follows the order of the interior rows, which may differ between writings of one
  // tree; the set removes that difference.
  const std::vector<std::string> s = fen::splits_of(codes, n);
  return {s.begin(), s.end()};
}

TEST(GivenTreeShape, RootedOrUnrootedTheSameUnrootedTree) {
  const Names five = {"A", "B", "C", "D", "E"};
  // {A B} | {C D E} and {A B C} | {D E}: as splits without A, 00111 and 00011.
  const std::set<std::string> expect = {"00111", "00011"};
  // The texts also vary the root, the order of children, a node with a single child, a missing
  // final semicolon, lengths, inner names, quotes and a bracketed comment. None of these may
  // change the splits.
  for (const char* text :
       {"(A,B,(C,(D,E)));", "((A,B),(C,(D,E)));", "(((A,B),C),(D,E));", "((D,E),C,(B,A));",
        "(E,D,(C,(A,B)))", "((((A),B),C),(D,E));", "(((E:1,D:1)x:1,C:1)y:2,('A':1,B[x]:1):1);"})
    EXPECT_EQ(splits_from(text, five), expect) << text;
  // Four OTUs rooted on a leaf's branch: (A,(B,(C,D))) is {A B} | {C D}.
  EXPECT_EQ(splits_from("(A,(B,(C,D)));", {"A", "B", "C", "D"}), (std::set<std::string>{"0011"}));
}

TEST(GivenTreeShape, PolytomiesAreRefusedNamingTheNode) {
  struct Case {
    const char* text;
    const char* first_line;
  };
  // The count includes the branch towards the root: in ((A,B,C),D,E) the inner node has three
  // children and one branch up, so it joins 4. Each group is named by one OTU, so D stands for D
  // and E. Only the first such node is described; others are just counted.
  const Case cases[] = {
      {"(A,B,C,D,E);",
       "The tree is not binary: one node joins 5 branches, to the groups of A, B, C, D, E"},
      {"((A,B,C),D,E);",
       "The tree is not binary: one node joins 4 branches, to the groups of A, "
       "B, C, D"},
      // Rooted on a leaf, the other side's trifurcation joins four branches.
      {"(A,(B,C,(D,E)));",
       "The tree is not binary: one node joins 4 branches, to the groups of A, B, C, D"},
      {"((A,B,C),(D,E,F,G));",
       "The tree is not binary: one node joins 4 branches, to the groups "
       "of A, B, C, D (and 1 more such nodes)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> why;
    const std::string text = c.text;
    // The OTUs have to match the leaves of the text, so that the refusal is about the shape and
    // not about names.
    const Names otus = text.find('G') != std::string::npos
                           ? Names{"A", "B", "C", "D", "E", "F", "G"}
                           : Names{"A", "B", "C", "D", "E"};
    EXPECT_TRUE(splits_from(text, otus, &why).empty()) << text;
    ASSERT_EQ(why.size(), 2u) << text;
    EXPECT_EQ(why[0], c.first_line) << text;
    EXPECT_EQ(why[1], "The method needs binary trees: resolve the tree and try again");
  }
}

}  // namespace
