// The tree read from a report, as a rooted binary tree: node and branch
// records, the tables that hold them, subtree counts, drawing order,
// re-rooting and the two interactive commands that change the tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glimdar {

struct TreeBranch;

struct TreeNode {
  uint16_t id = 0;
  uint16_t minOtu = 0;
  uint16_t otuCount = 0;
  uint16_t levels = 0;
  uint16_t col = 0;
  uint16_t row = 0;
  TreeNode* parent = nullptr;
  TreeBranch* parentBranch = nullptr;
  bool isOtu = false;
  const std::string* name = nullptr;  // OTU only: its entry of otuNames
  uint16_t nameLength = 0;
  TreeNode* firstChild = nullptr;  // internal nodes only; drawn above
  TreeNode* secondChild = nullptr;
};

struct TreeBranch {
  uint16_t id = 0;
  TreeNode* upperNode = nullptr;  // end nearer the root
  TreeNode* lowerNode = nullptr;
  double length = 0.0;
  double stdError = 0.0;
};

// Tables, indexed from 1 (entry 0 unused); they grow with the number of OTUs.
extern std::vector<std::string> otuNames;
extern std::vector<TreeNode*> nodeTable;
extern std::vector<TreeBranch*> branchTable;
extern TreeNode* root;
extern uint16_t otuTotal;
extern uint16_t nodeCount;
extern uint16_t branchCount;
extern uint16_t maxNameLength;

void CountSubtrees(TreeNode* x);
void OrderChildren(TreeNode* x);
void RerootAtBranch(uint16_t k);
void FreeTree();

}  // namespace glimdar
