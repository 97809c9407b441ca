#include "display/tree_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "display/tree_commands.h"
#include "display/tree_layout.h"
#include "display/tree_reader.h"

using namespace glimdar;

namespace {

// Builds a tree from report lines "child parent", branch k of length k/10
// and standard error k/100, then puts it into drawing order.
void Load(int n, const std::vector<std::pair<int, int>>& lines) {
  std::string text = std::to_string(n) + " OTUs \r\n";
  for (int i = 1; i <= n; ++i) text += std::to_string(i) + " otu" + std::to_string(i) + "\r\n";
  int k = 0;
  for (auto [a, b] : lines) {
    ++k;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%3d and %3d  %f \xF1 %f    99.96%%\r\n", a, b, k / 10.0,
                  k / 100.0);
    text += buf;
  }
  std::FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  ASSERT_EQ(ReadTreeReport(f), 0);
  std::fclose(f);
  CountSubtrees(root);
  OrderChildren(root);
}

// A neighbor-joining report of six OTUs (nodes 7..10, 10 the writer's root).
void LoadSix() {
  Load(6, {{1, 7}, {2, 7}, {3, 8}, {7, 8}, {4, 9}, {8, 9}, {5, 10}, {6, 10}, {9, 10}});
}

// A ladder of n OTUs numbered as the report writer numbers it.
void LoadLadder(int n) {
  std::vector<std::pair<int, int>> lines{{1, n + 1}, {2, n + 1}};
  for (int j = 2; j <= n - 3; ++j) lines.push_back({j + 1, n + j});
  lines.push_back({n - 1, 2 * n - 2});
  lines.push_back({n, 2 * n - 2});
  for (int j = 1; j <= n - 3; ++j) lines.push_back({n + j, n + j + 1});
  Load(n, lines);
}

std::vector<bool> OtusBelow(const TreeNode* x) {
  std::vector<bool> set(otuTotal + 1, false);
  std::vector<const TreeNode*> stack{x};
  while (!stack.empty()) {
    const TreeNode* y = stack.back();
    stack.pop_back();
    if (y->isOtu) {
      set[y->id] = true;
    } else {
      stack.push_back(y->firstChild);
      stack.push_back(y->secondChild);
    }
  }
  return set;
}

// The unrooted tree: each branch as the OTU set on its side away from OTU 1,
// with its length and standard error; the two root halves count once.
using Split = std::tuple<std::vector<bool>, double, double>;
std::set<Split> UnrootedTree() {
  std::set<Split> splits;
  for (uint16_t i = 1; i < nodeCount; ++i) {
    const TreeNode* x = nodeTable[i];
    if (x->parent == root && x == root->secondChild) continue;
    std::vector<bool> side = OtusBelow(x);
    if (side[1]) side.flip();
    side[0] = false;
    splits.insert({side, x->parentBranch->length, x->parentBranch->stdError});
  }
  return splits;
}

// Every non-root node hangs from its parent by a branch pointing down to it.
void ExpectLinksConsistent() {
  ASSERT_EQ(root, nodeTable[nodeCount]);
  EXPECT_EQ(root->parent, nullptr);
  for (uint16_t i = 1; i < nodeCount; ++i) {
    const TreeNode* x = nodeTable[i];
    ASSERT_NE(x->parent, nullptr) << i;
    EXPECT_TRUE(x->parent->firstChild == x || x->parent->secondChild == x) << i;
    EXPECT_EQ(x->parentBranch->lowerNode, x) << i;
    EXPECT_EQ(x->parentBranch->upperNode, x->parent) << i;
  }
  EXPECT_EQ(root->firstChild->parentBranch, branchTable[branchCount - 1]);
  EXPECT_EQ(root->secondChild->parentBranch, branchTable[branchCount]);
  EXPECT_EQ(root->otuCount, otuTotal);
}

class Model : public ::testing::Test {
 protected:
  void TearDown() override { FreeTree(); }
};

TEST_F(Model, RerootOnFirstOtuKeepsTheUnrootedTree) {
  LoadSix();
  const auto before = UnrootedTree();
  TreeNode* otu1 = nodeTable[1];
  TreeNode* formerParent = otu1->parent;
  const double rootLength = branchTable[branchCount]->length;
  const uint16_t k = otu1->parentBranch->id;

  RerootAtBranch(k);

  ExpectLinksConsistent();
  EXPECT_EQ(root->secondChild, otu1);
  EXPECT_EQ(root->firstChild, formerParent);
  // Branch 1 of the report is 0.1 long; both halves show it.
  EXPECT_DOUBLE_EQ(branchTable[branchCount - 1]->length, 0.1);
  EXPECT_DOUBLE_EQ(branchTable[branchCount]->length, 0.1);
  EXPECT_DOUBLE_EQ(branchTable[branchCount]->stdError, 0.01);
  // Record k now carries the former root branch as one ordinary branch.
  EXPECT_DOUBLE_EQ(branchTable[k]->length, rootLength);
  EXPECT_NE(branchTable[k]->upperNode, root);
  EXPECT_EQ(UnrootedTree(), before);
}

TEST_F(Model, EveryRerootingKeepsTheUnrootedTree) {
  LoadSix();
  const auto before = UnrootedTree();
  for (int round = 0; round < 2; ++round) {
    for (uint16_t k = 1; k <= branchCount - 2; ++k) {
      RerootAtBranch(k);
      ExpectLinksConsistent();
      EXPECT_EQ(UnrootedTree(), before) << "branch " << k;
    }
  }
}

TEST_F(Model, TreesOfMoreThanAHundredOtus) {
  LoadLadder(150);
  EXPECT_EQ(root->otuCount, 150);
  EXPECT_EQ(nodeCount, 299);
  EXPECT_EQ(root->levels, 148);
  const auto before = UnrootedTree();
  for (uint16_t k = 1; k <= branchCount - 2; k += 7) {
    RerootAtBranch(k);
    ExpectLinksConsistent();
  }
  EXPECT_EQ(UnrootedTree(), before);
  LayoutTree();
  ComputePageGeometry();
  EXPECT_EQ(pageHeight, 300);
}

TEST_F(Model, RerootOnARootHalfChangesNothing) {
  LoadSix();
  TreeNode* oldRoot = root;
  TreeNode* first = root->firstChild;
  RerootAtBranch(branchCount - 1);
  RerootAtBranch(branchCount);
  EXPECT_EQ(root, oldRoot);
  EXPECT_EQ(root->firstChild, first);
}

TEST_F(Model, CountsOfTheSixOtuTree) {
  LoadSix();
  // Root between node 9 ({1,2,3,4}) and node 10 ({5,6}).
  EXPECT_EQ(root->otuCount, 6);
  EXPECT_EQ(root->levels, 4);
  EXPECT_EQ(root->firstChild, nodeTable[9]);
  EXPECT_EQ(nodeTable[9]->levels, 3);
  EXPECT_EQ(nodeTable[9]->minOtu, 1);
  EXPECT_EQ(nodeTable[10]->minOtu, 5);
}

TEST_F(Model, OrderPutsTheLargerSubtreeOutward) {
  // Root between {1,2,3} (node 10, named first) and {4..8} (node 14).
  Load(8, {{1, 9},
           {2, 9},
           {3, 10},
           {9, 10},
           {4, 11},
           {5, 11},
           {6, 12},
           {11, 12},
           {7, 13},
           {12, 13},
           {8, 14},
           {13, 14},
           {10, 14}});
  EXPECT_EQ(root->firstChild, nodeTable[14]);
  EXPECT_EQ(root->secondChild, nodeTable[10]);
  // Upper half: larger first; lower half: larger second.
  EXPECT_EQ(nodeTable[14]->firstChild, nodeTable[13]);
  EXPECT_EQ(nodeTable[10]->firstChild, nodeTable[3]);
  EXPECT_EQ(nodeTable[10]->secondChild, nodeTable[9]);
}

TEST_F(Model, OrderBreaksTiesByTheLowestOtu) {
  // {3,4,7,8} (node 11) is named first, {1,2,5,6} (node 14) second.
  Load(8, {{3, 9},
           {4, 9},
           {7, 10},
           {8, 10},
           {9, 11},
           {10, 11},
           {1, 12},
           {2, 12},
           {5, 13},
           {6, 13},
           {12, 14},
           {13, 14},
           {11, 14}});
  EXPECT_EQ(root->firstChild, nodeTable[14]);
  EXPECT_EQ(root->secondChild, nodeTable[11]);
}

TEST_F(Model, SwapsSurviveLaterReroots) {
  LoadSix();
  TreeNode* node7 = nodeTable[7];
  ASSERT_EQ(node7->firstChild, nodeTable[1]);
  std::swap(node7->firstChild, node7->secondChild);
  // Re-root far away from node 7, on the branch of OTU 6.
  RerootAtBranch(nodeTable[6]->parentBranch->id);
  EXPECT_EQ(node7->firstChild, nodeTable[2]);
  LayoutTree();
  EXPECT_LT(nodeTable[2]->row, nodeTable[1]->row);
}

TEST_F(Model, RootCursorMoves) {
  LoadSix();
  TreeNode* first = root->firstChild;  // node 9
  TreeNode* second = root->secondChild;
  const uint8_t kHome = 0x47, kLeft = 0x4B, kUp = 0x48, kDown = 0x50, kRight = 0x4D;
  // The two halves are one branch: Left jumps across the root.
  EXPECT_EQ(RootCursorAfter(first, kLeft), second);
  EXPECT_EQ(RootCursorAfter(second, kLeft), first);
  EXPECT_EQ(RootCursorAfter(first, kUp), first->firstChild);
  EXPECT_EQ(RootCursorAfter(first, kDown), first->secondChild);
  EXPECT_EQ(RootCursorAfter(first, kRight), first->secondChild);
  EXPECT_EQ(RootCursorAfter(first->firstChild, kLeft), first);
  EXPECT_EQ(RootCursorAfter(nodeTable[4], kUp), nodeTable[4]);
  EXPECT_EQ(RootCursorAfter(nodeTable[4], kHome), first);
}

TEST_F(Model, SwapCursorMoves) {
  LoadSix();
  const uint8_t kHome = 0x47, kLeft = 0x4B, kUp = 0x48, kDown = 0x50;
  EXPECT_EQ(SwapCursorAfter(root, kLeft), root);
  EXPECT_EQ(SwapCursorAfter(root, kUp), root->firstChild);
  // Node 10 has only OTUs below it: Up and Down stay.
  TreeNode* node10 = nodeTable[10];
  EXPECT_EQ(SwapCursorAfter(root, kDown), node10);
  EXPECT_EQ(SwapCursorAfter(node10, kUp), node10);
  EXPECT_EQ(SwapCursorAfter(node10, kDown), node10);
  EXPECT_EQ(SwapCursorAfter(node10, kLeft), root);
  EXPECT_EQ(SwapCursorAfter(node10, kHome), root);
}

}  // namespace
