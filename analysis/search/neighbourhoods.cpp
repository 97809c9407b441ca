/*
 * Makes the trees near the one in branch by editing rows in place, has study_this_tree judge them
 * and undoes the edits. A distance-2 candidate exchanges two clusters across one interior branch;
 * a distance-4 candidate changes two interior branches, from a code table when they meet and by
 * two interchanges when they do not. An edited row is indexed first and its neighbours are
 * repaired afterwards, since the repair finds them through the index. A non-zero result returns at
 * once without the undo. Both passes start on the label walk and can continue step by step where
 * it stops.
 */
#include "analysis/search/neighbourhoods.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_values.h"
#include "analysis/driver/progress.h"
#include "analysis/driver/screen_text.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/search/candidate_evaluation.h"
#include "analysis/search/incremental_s.h"
#include "analysis/search/neighbourhood_walk.h"
#include "analysis/search/search_control.h"
#include "analysis/search/waiting_tests.h"
#include "platform/platform.h"
#include "uikit/screen_frame.h"

namespace fen {

// Group g gets cells 2(g-1) (first branch) and 2(g-1)+1 (second branch).
const int8_t C0[10] = {1, 1, 2, 1, 3, 2, 4, 3, 4, 4};
// C0 is the present tree ((1,2),3,(4,5)) of the five groups around two meeting branches. Five
// groups have 15 unrooted binary trees; three contain the pair (1,2), three contain (4,5) and one
// has both, so 10 share neither interior branch with C0. These tables are those ten. C1, for
// example, gives groups 1 to 5 the first-branch codes 1, 4, 2, 3, 4 and the second-branch codes 1,
// 3, 1, 2, 4, which is ((1,3),4,(2,5)).
const int8_t C1[10] = {1, 1, 4, 3, 2, 1, 3, 2, 4, 4};
const int8_t C2[10] = {1, 1, 4, 3, 2, 1, 4, 4, 3, 2};
const int8_t C3[10] = {1, 1, 3, 2, 4, 3, 2, 1, 4, 4};
const int8_t C4[10] = {1, 1, 4, 3, 3, 2, 2, 1, 4, 4};
const int8_t C5[10] = {1, 1, 4, 3, 4, 4, 2, 1, 3, 2};
const int8_t C6[10] = {1, 1, 4, 3, 3, 2, 4, 4, 2, 1};
const int8_t C7[10] = {1, 1, 4, 3, 4, 4, 3, 2, 2, 1};
const int8_t C8[10] = {1, 1, 3, 2, 4, 3, 4, 4, 2, 1};
const int8_t C9[10] = {3, 2, 1, 1, 4, 3, 2, 1, 4, 4};
const int8_t C10[10] = {3, 2, 1, 1, 4, 3, 4, 4, 2, 1};

namespace {

const int8_t* const kTables[10] = {C1, C2, C3, C4, C5, C6, C7, C8, C9, C10};

// Sixteen cells at a time: the repairs run once or twice per candidate over
// whole rows, and plain byte loops are not vectorised at every optimisation
// level. A comparison gives -1 (all bits) or 0 per cell.
typedef int8_t Cells __attribute__((vector_size(16)));
constexpr int kLanes = 16;

Cells load(const int8_t* p) {
  Cells v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void store(int8_t* p, Cells v) {
  std::memcpy(p, &v, sizeof v);
}
Cells splat(int8_t c) {
  return Cells{} + c;
}
// The mask must be all ones or all zeros in each cell, as comparisons give; another value would
// mix the bits of both choices.
Cells pick(Cells mask, Cells yes, Cells no) {
  return (mask & yes) | (~mask & no);
}
bool any(Cells v) {
  uint64_t w[2];
  std::memcpy(w, &v, sizeof w);
  return (w[0] | w[1]) != 0;
}

// The other cluster at the same end of an interior branch: 1 and 2 share one end, 3 and 4 the
// other. The code must be 1 to 4.
int sister(int code) {
  switch (code) {
    case 1:
      return 2;
    case 2:
      return 1;
    case 3:
      return 4;
    default:
      return 3;
  }
}

void lower_window() {
  if (Done3) return;
  kit::txt_scre(10, 14, 65, 18, " ", 127, 1, 127);
  Done3 = 1;
}

// 0/1 membership oriented so that OTU 0 has 0.
void oriented(std::vector<int8_t>& m) {
  if (m[0] == 1)
    for (int8_t& c : m) c = static_cast<int8_t>(1 - c);
}

// True when the two codes mark exactly the same OTUs. Complementary groups do not count as equal,
// which is what rearrange_pair needs to recognise the third cluster at a shared node.
bool same_cluster(int bran1, int code1, int bran2, int code2) {
  const int n = number_of_OTU;
  const int8_t* a = branch[bran1].data();
  const int8_t* b = branch[bran2].data();
  const Cells c1 = splat(static_cast<int8_t>(code1)), c2 = splat(static_cast<int8_t>(code2));
  int k = 0;
  for (; k + kLanes <= n; k += kLanes)
    if (any(static_cast<Cells>(load(a + k) == c1) ^ static_cast<Cells>(load(b + k) == c2)))
      return false;
  for (; k < n; ++k)
    if ((a[k] == code1) != (b[k] == code2)) return false;
  return true;
}

void fix_interior_at(int master_bran, int clus, int found);

// The progress line waits while nothing can look at the screen: a candidate
// its quick D shows to be worse only writes status lines elsewhere and asks
// for no key. It is written before any other study, when the pair is done
// (so before every key test) and by show_total itself.
bool progress_pending = false;

void write_progress() {
  write_at(43, 17, kLightRed, kLightGray, " Done: %ld out of %ld     ",
           static_cast<long>(Total_done), static_cast<long>(Total));
}

}  // namespace

void note_progress() {
  progress_pending = true;
}

void flush_progress() {
  if (!progress_pending) return;
  progress_pending = false;
  write_progress();
}

namespace {

// Called once the candidate's rows are set: as study_this_tree decides,
// only a screened-out candidate outside job 4 leaves the screen alone (and
// only once its windows are drawn: the lower one covers the line).
void progress_before_study() {
  if (JobType == kJobAlternatives || !Done2 || !Done3 || !candidate_clearly_worse())
    flush_progress();
}

int rearrange_pair(int bran1, int bran2);

// Position of the first cell equal to `code` (n if none).
int first_with(const int8_t* row, int n, int code) {
  const void* p = std::memchr(row, code, static_cast<std::size_t>(n));
  return p ? static_cast<int>(static_cast<const int8_t*>(p) - row) : n;
}

// Codes of the far end of an interior row, seen from OTU x at its near end.
void far_end(int bran, int x, int& low, int& high) {
  if (branch[bran][x] > 2) {
    low = 1;
    high = 2;
  } else {
    low = 3;
    high = 4;
  }
}

// Studies the tree after both rows of a non-adjacent pair have been changed.
int study_pair(int bran1, int bran2) {
  set_candidate_rows(bran1, bran2);
  // A branch lying between the two is repaired from both sides: each call keeps the cells of the
  // cluster beyond its own row and recodes the others, so neither undoes the other's work.
  fix_around(bran1);
  fix_around(bran2);
  Dt = 4;
  ++Total_done;
  note_progress();
  progress_before_study();
  return study_this_tree();
}

}  // namespace

int study_interchange(int a, int code) {
  permutate(a, 1, code);
  set_candidate_rows(a, -1);
  fix_around(a);
  Dt = 2;
  int r = study_this_tree();
  // The exchange is left in place on a non-zero result; only a rejected candidate is undone.
  if (r != 0) return r;
  permutate(a, 1, code);
  fix_around(a);
  return 0;
}

// Exchanges two codes in a whole row, taking both from the old cell value so that no temporary
// code is needed. Calling it again with the same codes undoes it. The neighbours still describe
// the old arrangement until fix_around runs.
void permutate(int bran, int i1, int i2) {
  int8_t* r = branch[bran].data();
  const int size = static_cast<int>(branch[bran].size());
  const int8_t a = static_cast<int8_t>(i1), b = static_cast<int8_t>(i2);
  const Cells va = splat(a), vb = splat(b);
  int i = 0;
  for (; i + kLanes <= size; i += kLanes) {
    const Cells c = load(r + i);
    store(r + i, pick(static_cast<Cells>(c == va), vb, pick(static_cast<Cells>(c == vb), va, c)));
  }
  for (; i < size; ++i) {
    const int8_t c = r[i];
    r[i] = c == a ? b : (c == b ? a : c);
  }
  index_row(ME_splits, branch, bran);
}

// Brings the rows next to interior row bran into line with its codes. Each non-empty cluster leads
// to one neighbour: a cluster of one OTU to that OTU's own row, below n, and a larger one to an
// interior row, from n to 2n - 4. The row bran itself is only read, so it must be complete and
// indexed beforehand.
void fix_around(int bran) {
  const int n = number_of_OTU;
  const int8_t* master = branch[bran].data();
  int count[5] = {0, 0, 0, 0, 0};
  {
    // Lane counters of -1 per match, emptied before they can overflow.
    int i = 0;
    while (i + kLanes <= n) {
      Cells k1{}, k2{}, k3{}, k4{};
      const Cells v1 = splat(1), v2 = splat(2), v3 = splat(3), v4 = splat(4);
      // After 127 steps a lane is at -127 at the lowest, still within int8_t. A batch therefore
      // covers at most 127 * 16 = 2032 cells, and longer rows take several.
      for (int step = 0; step < 127 && i + kLanes <= n; ++step, i += kLanes) {
        const Cells c = load(master + i);
        k1 += static_cast<Cells>(c == v1);
        k2 += static_cast<Cells>(c == v2);
        k3 += static_cast<Cells>(c == v3);
        k4 += static_cast<Cells>(c == v4);
      }
      for (int lane = 0; lane < kLanes; ++lane) {
        // The lanes count downwards, so subtracting a lane of -5 adds 5.
        count[1] -= k1[lane];
        count[2] -= k2[lane];
        count[3] -= k3[lane];
        count[4] -= k4[lane];
      }
    }
    for (; i < n; ++i) {
      const int c = master[i];
      if (c >= 1 && c <= 4) ++count[c];
    }
  }
  // The index knows the rows at once; the scan is left for a tree it was not
  // built for.
  uint64_t keys[5];
  cluster_keys(ME_splits, branch, bran, keys);
  for (int c = 1; c <= 4; ++c) {
    if (count[c] >= 2) {
      fix_interior_at(bran, c, row_of_key(ME_splits, branch, bran, c, keys[c], bran));
    } else if (count[c] == 1) {
      // One cell has code c: the first is the last.
      const int k = first_with(master, n, c);
      const int8_t s = static_cast<int8_t>(sister(c));
      int8_t* ext_row = branch[k].data();
      // An exterior row has 1 for its own OTU, 2 for the sister cluster and 3 for the rest. A
      // matching cell adds -1 to 3 and so becomes 2.
      const Cells vs = splat(s), three = splat(3);
      int i = 0;
      for (; i + kLanes <= n; i += kLanes)
        store(ext_row + i, three + static_cast<Cells>(load(master + i) == vs));
      for (; i < n; ++i) ext_row[i] = master[i] == s ? 2 : 3;
      // Must follow the loops, which have just written 3 over the OTU's own cell.
      ext_row[k] = 1;
    }
  }
}

void fix_interior(int master_bran, int clus) {
  fix_interior_at(master_bran, clus,
                  row_of_cluster(ME_splits, branch, master_bran, clus, master_bran));
}

namespace {

// fix_interior with the row of the cluster looked up already (-1: unknown).
void fix_interior_at(int master_bran, int clus, int found) {
  const int n = number_of_OTU;
  int g = found;
  if (found < 0) {
    const std::vector<int8_t>& master = branch[master_bran];
    // Without an index entry the row is found by comparing splits. Orientation makes the two ways
    // of naming the sides equal: a cluster of OTUs 0 and 1 among five reads 1,1,0,0,0 and flips to
    // 0,0,1,1,1, which matches a row with codes 3 or 4 on OTUs 2 to 4.
    std::vector<int8_t> want(n, 0), have(n, 0);
    for (int i = 0; i < n; ++i) want[i] = master[i] == clus ? 1 : 0;
    oriented(want);
    for (g = n; g <= 2 * n - 4; ++g) {
      if (g == master_bran) continue;
      const std::vector<int8_t>& row = branch[g];
      for (int i = 0; i < n; ++i) have[i] = row[i] >= 3 ? 1 : 0;
      oriented(have);
      if (have == want) break;
    }
    // No row has this split, so nothing is changed.
    if (g > 2 * n - 4) return;
  }
  const int8_t* master = branch[master_bran].data();
  int8_t* row = branch[g].data();
  const int8_t m = static_cast<int8_t>(sister(clus));
  const int8_t other_low = clus <= 2 ? 3 : 1;
  const int8_t other_high = static_cast<int8_t>(other_low + 1);
  const int first = first_with(master, n, clus);
  // One member tells which end of the row the cluster is at, and the outside gets the codes of the
  // opposite end. With clus 1 and members coded 3 or 4 in the row, master code 2 becomes 1, master
  // codes 3 and 4 become 2, and the members stay as they are.
  const bool cluster_on_side0 = first < n && (row[first] == 1 || row[first] == 2);
  const int8_t to_m = cluster_on_side0 ? 3 : 1;
  const int8_t to_other = cluster_on_side0 ? 4 : 2;
  const Cells vm = splat(m), vlow = splat(other_low), vhigh = splat(other_high);
  const Cells vto_m = splat(to_m), vto_other = splat(to_other);
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    const Cells c = load(master + i);
    const Cells other = static_cast<Cells>(c == vlow) | static_cast<Cells>(c == vhigh);
    store(row + i, pick(static_cast<Cells>(c == vm), vto_m, pick(other, vto_other, load(row + i))));
  }
  for (; i < n; ++i) {
    const int8_t c = master[i];
    const int8_t keep = row[i];
    row[i] = c == m ? to_m : ((c == other_low || c == other_high) ? to_other : keep);
  }
}

}  // namespace

// Writes both rows from the groups in five and the current table, whatever they held before. With
// C1, group 4 reads cells 6 and 7 and gets code 3 in the first row and 2 in the second. With study
// 0 it only sets the tree, which is how the original is put back.
int change_two(int bran1, int bran2, int study) {
  const int n = number_of_OTU;
  const int8_t* __restrict group = five.data();
  int bad = 0;
  // Checked before either row is touched, since the groups index first and second below; a 0 left
  // by rearrange_pair is caught here.
  for (int i = 0; i < n; ++i) bad |= group[i] < 1 || group[i] > 5;
  if (bad) {
    write_at(1, 24, kWhite, kBlack, "Error in the program!!!!!!");
    plat::exit_program(1);
  }
  // The __restrict pointers promise that the rows do not overlap, so bran1 and bran2 must differ.
  int8_t* __restrict row1 = branch[bran1].data();
  int8_t* __restrict row2 = branch[bran2].data();
  int8_t first[6], second[6];
  for (int g = 1; g <= 5; ++g) {
    first[g] = cases[2 * (g - 1)];
    second[g] = cases[2 * (g - 1) + 1];
  }
  for (int i = 0; i < n; ++i) {
    row1[i] = first[group[i]];
    row2[i] = second[group[i]];
  }
  index_row(ME_splits, branch, bran1);
  index_row(ME_splits, branch, bran2);
  if (study) {
    // The quick D has to be set before the progress test, which asks whether this candidate is
    // clearly worse.
    set_candidate_rows(bran1, bran2);
    progress_before_study();
  }
  fix_around(bran1);
  fix_around(bran2);
  if (study) return study_this_tree();
  return 0;
}

int rearrange_two_branches(int bran1, int bran2) {
  const int r = rearrange_pair(bran1, bran2);
  flush_progress();
  return r;
}

namespace {

// Tries the distance-4 trees of one pair: ten if the branches meet, four if not. After a full
// round of zero results branch holds the starting topology again.
int rearrange_pair(int bran1, int bran2) {
  const int n = number_of_OTU;
  int common1 = 0;
  // Two interior branches meet when a cluster of one is also a cluster of the other: it is the
  // third subtree at their common node. At most 16 code pairs are compared.
  for (int i = 1; i <= 4 && !common1; ++i)
    for (int j = 1; j <= 4; ++j)
      if (same_cluster(bran1, i, bran2, j)) {
        common1 = i;
        break;
      }

  if (common1) {
    five.assign(static_cast<std::size_t>(n), 0);
    int x = 0;
    for (int k = 0; k < n; ++k)
      if (branch[bran1][k] == common1) {
        five[k] = 3;
        // Any member will do: the shared cluster lies wholly at the near end of both branches.
        x = k;
      }
    int low1, high1, low2, high2;
    far_end(bran1, x, low1, high1);
    far_end(bran2, x, low2, high2);
    for (int k = 0; k < n; ++k) {
      if (five[k] == 3) continue;
      // Codes at the far end of bran1 give groups 1 and 2. The remaining OTUs lie beyond bran2,
      // where its own far-end codes split them into 4 and 5. If the shared cluster is code 3 in
      // bran1, the OTUs it codes 1 and 2 are settled there and those it codes 4 are divided by
      // bran2.
      const int c1 = branch[bran1][k], c2 = branch[bran2][k];
      if (c1 == low1)
        five[k] = 1;
      else if (c1 == high1)
        five[k] = 2;
      else if (c2 == low2)
        five[k] = 4;
      else if (c2 == high2)
        five[k] = 5;
    }
    Dt = 4;
    // No undo is needed between tables, because the groups in five stay fixed and each table
    // overwrites both rows.
    for (const int8_t* table : kTables) {
      cases = table;
      ++Total_done;
      note_progress();
      const int r = change_two(bran1, bran2, 1);
      if (r != 0) {
        five.clear();
        return r;
      }
    }
    // This restores the topology, but the clusters may now carry other code numbers than before
    // the pair.
    cases = C0;
    change_two(bran1, bran2, 0);
    five.clear();
    return 0;
  }

  int r;
  // The four trees combine an exchange of 1 with 3 or with 4 in each branch, in the order (3,3),
  // (3,4), (4,4), (4,3). Only one branch changes between neighbouring trees, and its old exchange
  // is undone before the new one, so the last undo returns both rows to their exact starting
  // codes.
  permutate(bran1, 1, 3);
  permutate(bran2, 1, 3);
  if ((r = study_pair(bran1, bran2)) != 0) return r;
  permutate(bran2, 1, 3);
  permutate(bran2, 1, 4);
  if ((r = study_pair(bran1, bran2)) != 0) return r;
  permutate(bran1, 1, 3);
  permutate(bran1, 1, 4);
  if ((r = study_pair(bran1, bran2)) != 0) return r;
  permutate(bran2, 1, 4);
  permutate(bran2, 1, 3);
  if ((r = study_pair(bran1, bran2)) != 0) return r;
  permutate(bran1, 1, 4);
  permutate(bran2, 1, 3);
  // The rows themselves are restored, but their neighbours still fit the fourth candidate until
  // these repairs.
  fix_around(bran1);
  fix_around(bran2);
  return 0;
}

}  // namespace

void find_total() {
  const int n = number_of_OTU;
  int single_sisters = 0;
  for (int r = 0; r < n; ++r) {
    int ones = 0, twos = 0;
    for (int i = 0; i < n; ++i) {
      if (branch[r][i] == 1) ++ones;
      if (branch[r][i] == 2) ++twos;
    }
    // Both OTUs of a two-OTU cluster satisfy this, so the count is halved below.
    if (ones == 1 && twos == 1) ++single_sisters;
  }
  const int c = single_sisters / 2;
  // The (n-3)(n-4)/2 pairs of interior branches give 4 trees each, and the n - 6 + c pairs that
  // meet give 6 more. For n = 5 and c = 2 this is 50 - 40 + 12 - 12 = 10, the ten tables of a
  // single meeting pair. The sum is formed in double and must fit int32_t.
  const double total = 2.0 * n * n - 8.0 * n + 6.0 * c - 12.0;
  Total = static_cast<int32_t>(total);
}

void show_total() {
  progress_pending = false;
  write_progress();
}

void show_progress_line() {
  write_progress();
}

namespace {

int pass_dt_2() {
  const int n = number_of_OTU;
  lower_window();
  write_at(12, 17, kLightRed, kLightGray,
           "  Studying all trees with topological distance 2        ");
  if (!OnlyMatrix && compute_distances() == kDistancesInterrupted) return 2;
  PassWalk walk;
  // The result can be ignored here: with the walk off, walk_interchange makes the exchange on the
  // rows themselves.
  start_walk(walk, 2);
  for (int a = n; a <= 2 * n - 4; ++a) {
    settle_waiting_tests();
    write_at(12, 17, kLightRed, kLightGray,
             "  Rearranging interior branch %d to obtain new tree   ", a - n + 1);
    progress(Step::Pass2, a - n, n - 3);
    if (postoi()) return walk_ends(walk, 2);
    int r = walk_interchange(walk, a, 3);
    // Every exit after the start goes through walk_ends, because changed rows may exist only as
    // labels until it writes them into branch.
    if (r != 0) return walk_ends(walk, r);
    settle_tests_before_key_test();
    if (postoi()) return walk_ends(walk, 2);
    r = walk_interchange(walk, a, 4);
    if (r != 0) return walk_ends(walk, r);
  }
  walk_ends(walk, 0);
  settle_waiting_tests();
  write_at(12, 17, kWhite, kLightGray, "%s", Blank);
  // Reached only when all 2(n - 3) interchanges returned 0; an early return leaves the flag as it
  // was.
  Dt_2_Done = 1;
  return 0;
}

int pass_dt_4() {
  const int n = number_of_OTU;
  find_total();
  Total_done = 0;
  lower_window();
  write_at(12, 17, kLightRed, kLightGray, " Studying trees with dt = 4.         ");
  if (!OnlyMatrix && compute_distances() == kDistancesInterrupted) return 2;
  PassWalk walk;
  // Shared by the walk and the loops below: the walk advances them past the pairs it finished.
  int i = 0, j = 1;
  if (start_walk(walk, 4)) {
    const int r = walk_pairs(walk, i, j);
    if (r != 0) return r;
  }
  // Continues at the pair where the walk stopped, so the first inner round may begin with j above
  // i + 1. After a complete walk i is n - 4 and nothing is repeated.
  for (; i <= n - 5; ++i, j = i + 1)
    for (; j <= n - 4; ++j) {
      progress(Step::Pass4, Total_done, Total);
      settle_tests_before_key_test();
      if (postoi()) return 2;
      const int r = rearrange_two_branches(n + i, n + j);
      if (r != 0) return r;
    }
  settle_waiting_tests();
  write_at(12, 17, kWhite, kLightGray, "%s", Blank);
  Dt_4_Done = 1;
  return 0;
}

// Job 4's tests may wait for their sums only inside a pass; whatever way it
// ends, they are all settled before the caller looks at anything.
int with_waiting_tests(int (*pass)()) {
  let_tests_wait(true);
  const int r = pass();
  settle_waiting_tests();
  let_tests_wait(false);
  return r;
}

}  // namespace

int look_for_dt_2() {
  return with_waiting_tests(pass_dt_2);
}

int look_for_dt_4() {
  return with_waiting_tests(pass_dt_4);
}

}  // namespace fen
