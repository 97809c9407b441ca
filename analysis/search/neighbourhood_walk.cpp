#include "analysis/search/neighbourhood_walk.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/progress.h"
#include "analysis/search/candidate_evaluation.h"
#include "analysis/search/incremental_s.h"
#include "analysis/search/neighbourhoods.h"
#include "analysis/search/search_control.h"
#include "platform/platform.h"
#include "platform/thread_pool.h"

namespace fen {

WalkTesting walk_testing;

namespace {

const int8_t* const kTables[10] = {C1, C2, C3, C4, C5, C6, C7, C8, C9, C10};

// The interchanges of a non-adjacent pair in the pass's order: codes 1 and
// 3 or 1 and 4 exchanged in each row.
const int8_t kSwaps[4][2] = {{3, 3}, {3, 4}, {4, 4}, {4, 3}};

bool clearly_worse(double D, double margin) {
  return !std::isnan(D) && D >= margin;
}

// A candidate seen through the cells its quick D reads: its one or two
// changed rows, from their labels before the change and the change.
struct View {
  const PassLabels* p = nullptr;
  int row[2] = {-1, -1};
  SlotCodes codes[2] = {};
  int8_t swap[2] = {0, 0};        // an interchange: codes 1 and swap exchanged
  const int8_t* table = nullptr;  // an adjacent pair's code table
};

int view_code(const void* context, int row, int otu) {
  const View& v = *static_cast<const View*>(context);
  const int k = row == v.row[0] ? 0 : 1;
  if (v.table) {
    const int g = group_of_otu(*v.p, v.row[0], v.codes[0], v.row[1], v.codes[1], otu);
    return v.table[2 * (g - 1) + k];
  }
  const int c = v.codes[k][slot_of_otu(*v.p, row, otu)];
  if (c == 1) return v.swap[k];
  return c == v.swap[k] ? 1 : c;
}

double quick_D(const View& v) {
  return delta_S(*v.p->tree, CellReader{&v, view_code}, v.row[0], v.row[1]);
}

void mark_around(PassWalk& w, int r) {
  int rows[5];
  const int k = rows_around(w.labels, r, rows);
  for (int t = 0; t < k; ++t) w.labels.dirty[rows[t]] = 1;
}

bool reread_around(PassWalk& w, int r) {
  int rows[5];
  const int k = rows_around(w.labels, r, rows);
  for (int t = 0; t < k; ++t)
    if (!reread_row(w.labels, branch, rows[t])) return false;
  return true;
}

// ---- distance-4 pairs in blocks ----

struct PairPlan {
  int bran1 = 0, bran2 = 0;
  bool adjacent = false;
  bool apart = false;                  // D is the sum of the two interchanges' D
  SlotCodes codes1 = {}, codes2 = {};  // the rows' labels when the pair comes
};

struct PairScreen {
  int first_open = -1;     // the first candidate the quick D leaves open, -1 none
  int count = 0;           // candidates of the pair
  bool last_known = true;  // else last_D is to be worked out when read
  double last_D = 0;       // the quick D of the last one
  double D[10] = {};       // each one's, when they are studied one by one
};

// The labels after a pair whose trees were all made and undone.
void after_pair(std::vector<SlotCodes>& code, const PassLabels& p, const PairPlan& plan) {
  if (plan.adjacent) {
    restore_adjacent_pair(code, p, plan.bran1, plan.bran2);
  } else {
    repair_around(code, p, plan.bran1);
    repair_around(code, p, plan.bran2);
  }
}

void screen_pair(const PassLabels& p, const PairPlan& plan, double margin, bool each,
                 PairScreen& out) {
  View v;
  v.p = &p;
  v.row[0] = plan.bran1;
  v.row[1] = plan.bran2;
  v.codes[0] = plan.codes1;
  v.codes[1] = plan.codes2;
  out = PairScreen{};
  out.count = plan.adjacent ? 10 : 4;
  if (plan.apart && !each) {
    // Each D is a float sum of one of each row's two interchange D, and the
    // sum of the smaller ones is below all four (rounding keeps the order).
    const double lowest =
        better_interchange(*p.tree, plan.bran1) + better_interchange(*p.tree, plan.bran2);
    if (clearly_worse(lowest, margin)) {
      out.last_known = false;
      return;
    }
  }
  for (int t = 0; t < out.count; ++t) {
    if (plan.adjacent) {
      v.table = kTables[t];
    } else {
      v.swap[0] = kSwaps[t][0];
      v.swap[1] = kSwaps[t][1];
    }
    const double D = quick_D(v);
    if (!clearly_worse(D, margin)) {
      out.first_open = t;
      return;
    }
    out.last_D = out.D[t] = D;
  }
}

void next_pair(int n, int& i, int& j) {
  if (++j > n - 4) {
    ++i;
    j = i + 1;
  }
}

// Anything that could look at the screen before the next pair: a key or a
// signal waiting (the key test then asks), or now and then for a terminal.
bool screen_may_be_seen(long pairs) {
  return pairs % 4096 == 0 || plat::interrupt_signal() || plat::key_waiting();
}

void show_waiting_lines() {
  show_screened_trees();
  flush_progress();
}

// D of the last tree of the last pair counted, when it is still waiting:
// the pair's last interchanges, codes 1 and 4 then 1 and 3.
void settle_D(PassWalk& w) {
  if (!w.D_waiting) return;
  View v;
  v.p = &w.labels;
  v.row[0] = w.last_rows[0];
  v.row[1] = w.last_rows[1];
  v.codes[0] = w.last_codes[0];
  v.codes[1] = w.last_codes[1];
  v.swap[0] = kSwaps[3][0];
  v.swap[1] = kSwaps[3][1];
  D = static_cast<float>(quick_D(v));
  w.D_waiting = false;
}

// A pair whose quick D left a candidate open: made step by step on the rows
// written out. 0 done (labels read back; `same` false when they are not
// what the plan expected), else the pair's result or -1 when the walk is
// off.
int pair_step_by_step(PassWalk& w, const PairPlan& plan, bool& same) {
  settle_D(w);
  show_waiting_lines();
  write_dirty_rows(w.labels, branch);
  std::vector<SlotCodes> expected = w.labels.code;
  after_pair(expected, w.labels, plan);
  const int r = rearrange_two_branches(plan.bran1, plan.bran2);
  if (r != 0) {
    w.on = false;
    return r;
  }
  if (!reread_around(w, plan.bran1) || !reread_around(w, plan.bran2)) {
    w.on = false;
    return -1;
  }
  same = expected == w.labels.code;
  return 0;
}

void count_pair(PassWalk& w, const PairPlan& plan, const PairScreen& sc) {
  Dt = 4;
  if (w.one_by_one) {
    for (int t = 0; t < sc.count; ++t) {
      ++Total_done;
      note_progress();
      set_candidate_delta(sc.D[t]);
      study_this_tree();
    }
  } else {
    Total_done += sc.count;
    note_progress();
    count_screened_trees(sc.count, sc.last_D);
  }
  w.D_waiting = !sc.last_known;
  if (w.D_waiting) {
    w.last_rows[0] = plan.bran1;
    w.last_rows[1] = plan.bran2;
    w.last_codes[0] = plan.codes1;
    w.last_codes[1] = plan.codes2;
  }
  if (plan.adjacent) {
    cases = C0;
    five.clear();
  }
  after_pair(w.labels.code, w.labels, plan);
  mark_around(w, plan.bran1);
  mark_around(w, plan.bran2);
}

}  // namespace

bool start_walk(PassWalk& w, int dt) {
  w.on = false;
  if (walk_testing.off || !screened_trees_leave_branch(dt) || !Done2 || !ME_averages.ok ||
      ME_averages.n != number_of_OTU)
    return false;
  if (!read_pass_labels(w.labels, ME_averages, branch)) return false;
  // Only ever raised: a candidate screened here must be screened by the study too.
  w.margin = screening_margin();
  if (walk_testing.move_margin) w.margin = std::max(w.margin, walk_testing.margin);
  w.one_by_one = !screened_trees_countable(dt);
  w.on = true;
  return true;
}

int walk_ends(PassWalk& w, int status) {
  if (!w.on) return status;
  settle_D(w);
  write_dirty_rows(w.labels, branch);
  show_waiting_lines();
  w.on = false;
  return status;
}

int walk_interchange(PassWalk& w, int a, int code) {
  if (!w.on) return study_interchange(a, code);
  View v;
  v.p = &w.labels;
  v.row[0] = a;
  v.codes[0] = w.labels.code[a];
  v.swap[0] = static_cast<int8_t>(code);
  const double D = quick_D(v);
  if (clearly_worse(D, w.margin)) {
    Dt = 2;
    set_candidate_delta(D);
    const int r = study_this_tree();
    repair_around(w.labels.code, w.labels, a);
    mark_around(w, a);
    return r;
  }
  write_dirty_rows(w.labels, branch);
  const int r = study_interchange(a, code);
  if (r != 0 || !reread_around(w, a)) w.on = false;
  return r;
}

int walk_pairs(PassWalk& w, int& i, int& j) {
  const int n = number_of_OTU;
  std::vector<PairPlan> plans;
  std::vector<PairScreen> screens;
  std::size_t block = 64;
  long pairs = 0;
  while (w.on && i <= n - 5) {
    // The labels each pair will find, as if none of them had an open candidate.
    std::vector<SlotCodes> ahead = w.labels.code;
    plans.clear();
    for (int pi = i, pj = j; plans.size() < block && pi <= n - 5; next_pair(n, pi, pj)) {
      PairPlan plan;
      plan.bran1 = n + pi;
      plan.bran2 = n + pj;
      plan.adjacent = branches_meet(ME_averages, plan.bran1, plan.bran2) != 0;
      plan.apart = !plan.adjacent && branches_apart(ME_averages, plan.bran1, plan.bran2) != 0;
      plan.codes1 = ahead[plan.bran1];
      plan.codes2 = ahead[plan.bran2];
      after_pair(ahead, w.labels, plan);
      plans.push_back(plan);
    }
    screens.assign(plans.size(), PairScreen{});
    const PassLabels& labels = w.labels;
    const double margin = w.margin;
    const bool each = w.one_by_one;
    plat::parallel_for(static_cast<int>(plans.size()), 16, [&](int lo, int hi, int) {
      for (int k = lo; k < hi; ++k) screen_pair(labels, plans[k], margin, each, screens[k]);
    });
    for (std::size_t k = 0; k < plans.size(); ++k) {
      progress(Step::Pass4, Total_done, Total);
      if (screen_may_be_seen(++pairs)) show_waiting_lines();
      if (postoi()) return walk_ends(w, 2);
      if (screens[k].first_open < 0) {
        count_pair(w, plans[k], screens[k]);
        next_pair(n, i, j);
        continue;
      }
      bool same = true;
      const int r = pair_step_by_step(w, plans[k], same);
      if (r > 0) return r;
      next_pair(n, i, j);
      if (r < 0) return 0;
      if (!same) {
        ++walk_testing.mispredicted;
        break;
      }
    }
    block = std::min<std::size_t>(block * 2, 16384);
  }
  walk_ends(w, 0);
  return 0;
}

}  // namespace fen
