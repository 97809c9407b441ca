// The neighbourhood passes on the pass's labels: candidates made and
// screened without writing their rows, in blocks of distance-4 pairs on
// every thread, the rows written into branch only for a candidate the
// quick D cannot decide and whenever the pass ends. Every decision, file
// and screen is that of the step-by-step passes of neighbourhoods.cpp,
// which run whenever the labels cannot describe the tree in branch.
#pragma once

#include "analysis/search/pass_labels.h"

namespace fen {

struct PassWalk {
  PassLabels labels;
  double margin = 0;        // screening_margin() of the pass
  bool on = false;          // false: the step-by-step pass goes on
  bool one_by_one = false;  // each screened tree studied (its D on the screen)
  // The last pair counted was apart and its last D not worked out yet: the
  // codes of its rows then, for D when something reads it.
  bool D_waiting = false;
  int last_rows[2] = {0, 0};
  SlotCodes last_codes[2] = {};
};

// For tests: every pass step by step (`off`), or more candidates left open
// than the quick D leaves (`margin` used where it is above screening_margin());
// `mispredicted` counts pairs made step by step whose labels came back
// other than the walk expected.
struct WalkTesting {
  bool off = false;
  bool move_margin = false;
  double margin = 0;
  long mispredicted = 0;
};
extern WalkTesting walk_testing;

// Starts the walk of a distance-`dt` pass on the tree in branch; false
// (walk off) when the step-by-step pass must run.
bool start_walk(PassWalk& w, int dt);

// The walk's rows written back and its waiting lines shown; gives `status`.
int walk_ends(PassWalk& w, int status);

// One interchange of the distance-2 pass (as study_interchange).
int walk_interchange(PassWalk& w, int a, int code);

// The distance-4 pairs from (n + i, n + j) on, as the pass makes them:
// 0 when the walk stopped with i, j at the next pair (all done when
// i > n - 5), else the pass's result (1 better, 2 interrupted, 3 failure).
int walk_pairs(PassWalk& w, int& i, int& j);

}  // namespace fen
