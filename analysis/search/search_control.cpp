/*
 * Runs the tree search as a dialogue: a starting tree is chosen, its neighbourhoods are searched,
 * then bootstrap batches follow for as long as the user agrees. Each tree taken up, the starting
 * one included, goes through ripulitura, which rebuilds the distances, catalogue and report around
 * it and clears both neighbourhood flags, so the next round searches afresh. A step that is
 * interrupted or fails passes a 0 up the chain, and the search ends there.
 */
#include "analysis/search/search_control.h"

#include <cstdio>
#include <string>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/job_flow.h"
#include "analysis/driver/option_dialogs.h"
#include "analysis/driver/option_values.h"
#include "analysis/driver/progress.h"
#include "analysis/driver/screen_text.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/input/distance_matrix_file.h"
#include "analysis/search/adopted_trees.h"
#include "analysis/search/bootstrap.h"
#include "analysis/search/incremental_s.h"
#include "analysis/search/neighbourhoods.h"
#include "analysis/search/topology_catalogue.h"
#include "analysis/trees/canonical_topology.h"
#include "analysis/trees/topology_files.h"
#include "analysis/trees/tree_report.h"
#include "platform/platform.h"
#include "uikit/input.h"
#include "uikit/screen_frame.h"

namespace fen {

namespace {

// Statuses of a search step that end the search (interrupt, scratch file lost).
bool ends_search(int r) {
  return r == 2 || r == 3;
}

// A bootstrap batch and the question that follows it, until the user stops
// (0) or a better tree is adopted (1); `ask_first` skips the first batch.
int bootstrap_rounds(bool ask_first) {
  for (;;) {
    if (!ask_first) {
      const int r = look_for_tree();
      if (ends_search(r)) return 0;
      // An adoption that is interrupted gives 0 here, so the caller ends the search just as if the
      // user had stopped.
      if (r == 1) return ripulitura();
      // Only batches that ran through without a better tree are counted.
      done_replications += number_of_replications;
    }
    ask_first = false;
    if (!kit::Ask(" Continue with bootstrapping?")) return 0;
    ask_bootstrap();
  }
}

// 0 the search ends, 1 a start tree has been adopted.
int choose_start_tree() {
  // The question is put only when a saved tree was read; a refusal falls through to the next
  // source, and refusing all three returns 0.
  if (read_ME() == 1 && kit::Ask(" Start with the last saved ME tree?")) return ripulitura();
  if (read_NJ() == 1 && kit::Ask(" Start with the saved NJ tree?")) return ripulitura();
  if (kit::Ask("Would you like to recompute NJ tree?")) {
    if (!make_NJ() || report_interrupted()) return 0;
    return ripulitura();
  }
  return 0;
}

}  // namespace

int search_for_ME() {
  forget_adopted_trees();
  Dt_2_Done = 0;
  Dt_4_Done = 0;
  done_replications = 0;
  if (kit::Ask(" Use default search strategy?")) {
    Search_Strategy = kSearchNeighboursThenBootstrap;
    number_of_replications = 1000;
    Scale = 0.1f;
  } else {
    ask_search_strategy();
    if (Search_Strategy != kSearchNeighbours) ask_bootstrap();
  }
  if (!choose_start_tree()) return 0;

  for (;;) {
    bool ask_first = false;
    if (Search_Strategy != kSearchBootstrapOnly && !(Dt_2_Done == 1 && Dt_4_Done == 1)) {
      int r = look_for_dt_2();
      if (ends_search(r)) return 0;
      if (r == 1) {
        if (!ripulitura()) return 0;
        // Back to distance 2 around the new tree: distance 4 is tried only once distance 2 holds
        // nothing better.
        continue;
      }
      r = look_for_dt_4();
      if (ends_search(r)) return 0;
      if (r == 1) {
        if (!ripulitura()) return 0;
        continue;
      }
      write_ME();
      // This strategy skipped the bootstrap settings at the start, so the user is asked before any
      // batch, and bootstrap_rounds then asks for them.
      ask_first = Search_Strategy == kSearchNeighbours;
    }
    if (!bootstrap_rounds(ask_first)) return 1;
  }
}

int ripulitura() {
  // The old catalogue has to go before store_topo(0) enters the new tree.
  kill_the_witnesses();
  if (OnlyMatrix == 1)
    refill_distance();
  else if (compute_distances() == kDistancesInterrupted)
    return 0;
  FirstTree = 1;
  write_ME();
  make_topo();
  store_topo(0);
  remember_adopted_tree();
  if (!Done2) {
    kit::txt_scre(2, 8, 76, 12, "  ", 59, 1, 63);
    Done2 = 1;
  }
  write_at(5, 9, kLightCyan, kCyan, "%s", Blank);
  write_at(5, 9, kLightCyan, kCyan, "  Studying temporary ME tree  ");
  Dt_2_Done = 0;
  Dt_4_Done = 0;
  // Both counts start at 1 because the adopted tree itself is counted.
  number_of_good_trees = 1;
  number_of_examined_trees = 1;
  save_detailed_tree();
  FirstTree = 0;
  // Without its report the tree is no yardstick: the search ends.
  if (report_interrupted()) return 0;
  // d holds the data's distances again and branch the adopted tree.
  adopt_ME_averages();
  progress(Step::Adopted, 0, 0);
  return 1;
}

int kill_the_witnesses() {
  forget_catalogue();
  int misses = 0;
  for (int c = 0; c <= 998; c += 2) {
    char extension[8];
    std::snprintf(extension, sizeof extension, "%03d", c);
    std::string name = Imechko;
    kit::filnam(name, extension);
    const std::string real = plat::resolve_path(name);
    // Gaps are tolerated, as misses add up over the whole run and are not reset by a hit: with
    // files 000 to 058 present, the loop stops at 098, the 20th missing name.
    if (plat::file_exists(real)) {
      plat::remove_file(real);
    } else if (++misses == 20) {
      break;
    }
  }
  return 1;
}

int postoi() {
  return interrupt_asked();
}

int last_ME() {
  if (read_ME() != 1) {
    kit::OK("There is no ME tree saved!");
    return 0;
  }
  // Set around the report, as in ripulitura, but no search state is reset here.
  FirstTree = 1;
  if (compute_distances() == kDistancesInterrupted) return 0;
  make_topo();
  NJTree = 0;
  save_detailed_tree();
  FirstTree = 0;
  return 1;
}

}  // namespace fen
