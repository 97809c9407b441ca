// Neighbor-joining topology of the distances in d, written into branch as
// side codes. Lengths come later, by least squares. d is overwritten.
#pragma once

namespace fen {

// Scratch work, cluster (n int each) and rowsum (n float). 1 done.
int grab_NJ();

// Fills every row of branch from d; shows the progress line when NJTree is
// 1. 1 done, 0 when there are fewer than four OTUs (branch untouched).
int NJ_tree();

// Releases the scratch of grab_NJ. 1 done.
int free_NJ();

// Side codes fixed by joining the clusters at matrix rows a and b.
void fix_offspring(int a, int b);
// The centre of the tree once three rows remain (p the row just made).
void finish_tree(int p);

}  // namespace fen
