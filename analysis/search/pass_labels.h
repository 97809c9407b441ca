// The side codes of branch during a neighbourhood pass, held as a few
// codes per row instead of n cells.
//
// Between two rearrangements branch always holds the temporary ME tree;
// only the labelling changes (which cluster of a row has code 1, 2, 3 or
// 4, and which cluster of an OTU's row has code 2). Each row is the codes
// of its four clusters in the ME tree hung from OTU 0: the two below its
// children (slots 0, 1), the side above its parent (slot 2) and the
// sibling's (slot 3); an OTU's row uses slot 0 for the OTU itself, OTU 0's
// row slot 2. Repairing the neighbours of a row, which the rearrangements
// do after every change, relabels the near end of each neighbour in a way
// that depends on the tree alone, so a pass whose candidates are all
// clearly worse can be followed here in constant time per candidate and
// written back into branch only when something reads it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/search/subtree_averages.h"

namespace fen {

using SlotCodes = std::array<int8_t, 4>;

struct PassLabels {
  const SubtreeAverages* tree = nullptr;  // the ME tree's links (ME_averages)
  std::vector<int> sibling;               // per branch, -1 for OTU 0's
  std::vector<SlotCodes> code;            // per row
  std::vector<uint8_t> dirty;             // differs from branch
  // The OTUs but 0 in preorder, and the run of them below each branch.
  std::vector<int> otu_at, lo, hi;
  std::vector<int8_t> scratch;
};

// Labels of the rows of `rows`, which must be the tree of `tree` (n OTUs)
// with every row in the form above; false when any row is not.
bool read_pass_labels(PassLabels& p, const SubtreeAverages& tree, const ChMatrix& rows);

// The cluster slot of row r that holds OTU i.
int slot_of_otu(const PassLabels& p, int r, int i);

// Row r written out from its codes (n cells).
void write_row(const PassLabels& p, int r, std::vector<int8_t>& out);

// Every row that differs written into `rows`.
void write_dirty_rows(PassLabels& p, ChMatrix& rows);

// Row r read again from `rows` (after the step-by-step code changed it);
// false when it is no longer in the form above.
bool reread_row(PassLabels& p, const ChMatrix& rows, int r);

// The interior row r and the four rows around it: the rows a rearrangement
// of r can touch. Returns the count (at most 5).
int rows_around(const PassLabels& p, int r, int out[5]);

// The codes after the neighbours of interior row `master` are repaired.
void repair_around(std::vector<SlotCodes>& code, const PassLabels& p, int master);

// The codes after the distance-4 trees of an adjacent pair are made and the
// pair is written back in its canonical labelling (far end of bran1 coded
// 1 and 2, far end of bran2 3 and 4), neighbours repaired.
void restore_adjacent_pair(std::vector<SlotCodes>& code, const PassLabels& p, int bran1, int bran2);

// The five groups of an adjacent pair as the rearrangement numbers them
// (1, 2 far end of bran1 by code, 3 the cluster at the shared node, 4, 5
// far end of bran2), for OTU i, from the two rows' codes.
int group_of_otu(const PassLabels& p, int bran1, const SlotCodes& codes1, int bran2,
                 const SlotCodes& codes2, int i);

}  // namespace fen
