/*
 * Keeps the tree's records in tables shared across the program and rearranges the tree in place.
 * The node and branch tables own their records; the pointers between nodes only link them.
 * OrderChildren compares counts that CountSubtrees must have set before. Re-rooting recounts by
 * itself but leaves the child order to its caller.
 */
#include "display/tree_model.h"

#include <utility>

namespace glimdar {

std::vector<std::string> otuNames;
std::vector<TreeNode*> nodeTable;
std::vector<TreeBranch*> branchTable;
TreeNode* root = nullptr;
uint16_t otuTotal = 0;
uint16_t nodeCount = 0;
uint16_t branchCount = 0;
uint16_t maxNameLength = 0;

namespace {

// The child slot of y that holds x.
TreeNode*& SlotOf(TreeNode* y, TreeNode* x) {
  return y->firstChild == x ? y->firstChild : y->secondChild;
}

}  // namespace

// Works from the leaves up; an OTU keeps the values it got when it was created. An internal node
// must have both children. Children with levels 2 and 0 give their parent 3.
void CountSubtrees(TreeNode* x) {
  if (x == nullptr || x->isOtu) return;
  TreeNode* f = x->firstChild;
  TreeNode* s = x->secondChild;
  CountSubtrees(f);
  CountSubtrees(s);
  x->otuCount = f->otuCount + s->otuCount;
  x->levels = f->levels > s->levels ? f->levels + 1 : s->levels + 1;
  x->minOtu = f->minOtu < s->minOtu ? f->minOtu : s->minOtu;
}

void OrderChildren(TreeNode* x) {
  if (x == nullptr || x->isOtu) return;
  TreeNode*& f = x->firstChild;
  TreeNode*& s = x->secondChild;
  // Large clades go to the outer edges: up in the upper half, down below.
  if (x->parent == nullptr || x->parent->firstChild == x) {
    if (f->otuCount < s->otuCount) std::swap(f, s);
  } else if (f->otuCount > s->otuCount) {
    std::swap(f, s);
  }
  if (f->otuCount == s->otuCount && f->minOtu > s->minOtu) std::swap(f, s);
  // The recursion follows the swaps because each child looks at its own slot in the parent to
  // learn which half it lies in.
  OrderChildren(f);
  OrderChildren(s);
}

void RerootAtBranch(uint16_t k) {
  const uint16_t half1 = 2 * otuTotal - 3;
  const uint16_t half2 = 2 * otuTotal - 2;
  if (k == 0 || k >= half1) return;

  TreeBranch* bk = branchTable[k];
  const double keptLength = bk->length;
  const double keptError = bk->stdError;
  // The last two branch records are the halves beside the root, and each holds the full length of
  // the branch the root sits on. Branch k therefore takes one half's values, not their sum, when
  // the old root goes.
  bk->length = branchTable[half2]->length;
  bk->stdError = branchTable[half2]->stdError;

  TreeNode* u = bk->upperNode;
  TreeNode* l = bk->lowerNode;
  auto* r = new TreeNode;
  r->id = nodeCount;
  r->firstChild = u;
  r->secondChild = l;
  l->parent = r;
  // The new root takes L's slot in U, so that the loop's first pass can find that slot and
  // overwrite it.
  SlotOf(u, l) = r;

  // Turn the path from U up to the old root around.
  TreeNode* x = r;
  TreeNode* y = u;
  TreeBranch* c = bk;
  while (y->parent != nullptr) {
    TreeNode* z = y->parent;
    TreeBranch* b = y->parentBranch;
    y->parentBranch = c;
    SlotOf(y, x) = z;
    y->parent = x;
    std::swap(c->upperNode, c->lowerNode);
    x = y;
    y = z;
    c = b;
  }

  // y is the old root; its two halves merge into branch k.
  TreeNode* oldRoot = y;
  TreeNode* w = oldRoot->firstChild == x ? oldRoot->secondChild : oldRoot->firstChild;
  w->parent = x;
  SlotOf(x, oldRoot) = w;
  bk->upperNode = x;
  bk->lowerNode = w;
  w->parentBranch = bk;

  TreeBranch* h1 = branchTable[half1];
  TreeBranch* h2 = branchTable[half2];
  r->firstChild->parentBranch = h1;
  r->secondChild->parentBranch = h2;
  h1->upperNode = r;
  h1->lowerNode = r->firstChild;
  h2->upperNode = r;
  h2->lowerNode = r->secondChild;
  h1->length = h2->length = keptLength;
  h1->stdError = h2->stdError = keptError;

  delete oldRoot;
  nodeTable[nodeCount] = r;
  root = r;
  CountSubtrees(root);
}

void FreeTree() {
  for (TreeNode* n : nodeTable) delete n;
  for (TreeBranch* b : branchTable) delete b;
  nodeTable.clear();
  branchTable.clear();
  root = nullptr;
}

}  // namespace glimdar
