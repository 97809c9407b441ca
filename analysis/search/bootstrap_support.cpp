/*
 * Measures how well resampled data supports the branches of the last saved tree. Each replication
 * turns its seed and number into a set of site weights, then distances, then a neighbor-joining
 * tree, optionally improved by search, and finally the list of that tree's splits. The splits are
 * tallied in replication order, while the building may be spread over a thread pool. Only after a
 * full count is the saved tree's report written; a hook records its path, tree and splits during
 * that step, and the tally is then matched against them for the Newick files.
 */
#include "analysis/search/bootstrap_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/progress.h"
#include "analysis/driver/screen_text.h"
#include "analysis/search/bootstrap.h"
#include "analysis/search/replication_search.h"
#include "analysis/search/search_control.h"
#include "analysis/trees/canonical_topology.h"
#include "analysis/trees/fast_neighbor_joining.h"
#include "analysis/trees/newick_text.h"
#include "analysis/trees/report_summary.h"
#include "analysis/trees/topology_files.h"
#include "analysis/trees/tree_report.h"
#include "newick/newick_writer.h"
#include "platform/path_names.h"
#include "platform/platform.h"
#include "platform/thread_pool.h"
#include "uikit/screen_frame.h"

namespace fen {

constexpr int32_t kStartReplications = 1000;  // the menu's default item
constexpr ReplicationTree kStartTree = ReplicationTree::NJ;
int32_t SupportSeed = 0;
int32_t support_replications = kStartReplications;
ReplicationTree support_tree = kStartTree;

namespace {

constexpr int32_t kProgramSeed = 562;
constexpr int32_t kStreams = 259199;  // distinct starts of the generator

// One replication's storage, reused by the thread that builds it.
struct Slot {
  // Set before the slot's job is submitted, as build reads the replication number from here.
  int32_t rep = 0;
  std::vector<int32_t> weight;
  FMatrix d;
  FMatrix searched;  // the distances the search judges by (NJ changes d)
  ChMatrix tree;
  std::vector<int16_t> work, cluster;
  std::vector<std::string> splits;
};

// Leaves its result in s.splits. The list is emptied before the tree is made, so a failed tree or
// search yields no splits rather than those of the slot's previous replication.
void build(const SampleSites& sites, int32_t seed, int32_t L, ReplicationTree kind, Slot& s) {
  ordinary_sample(seed, s.rep, sites.sites, L, s.weight);
  weighted_distances(sites, s.weight, L, s.d);
  const bool search = kind == ReplicationTree::Search;
  if (search) s.searched = s.d;
  s.splits.clear();
  if (fast_NJ_tree(s.d, s.tree, s.work, s.cluster) != 1) return;
  if (search && improve_tree(s.tree, s.searched, sites.n) < 0) return;
  s.splits = splits_of(s.tree, sites.n);
}

Slot new_slot(int n) {
  Slot s;
  s.d = square_matrix(n);
  // An unrooted binary tree of n tips has 2n - 3 branches, so 5 tips need 7 rows.
  s.tree = ch_matrix(2 * n - 3, n);
  return s;
}

void replication_line(int32_t done, int32_t total) {
  progress(Step::Bootstrap, done, total);
  lower_status_window();
  write_at(12, 17, kWhite, kLightGray, "  Replication #%ld out of %ld        ",
           static_cast<long>(done), static_cast<long>(total));
}

int threads_for(int threads) {
  if (threads <= 0) threads = plat::thread_count();
  return std::max(1, threads);
}

}  // namespace

int32_t support_seed() {
  return SupportSeed > 0 ? SupportSeed : kProgramSeed;
}

int32_t replication_seed(int32_t seed, int32_t rep) {
  // The product is taken in 64 bits because seeds above 21474 would overflow 32. Seed 562 with
  // replication 0 gives 56201686, remainder 214702, so the start is -214703. Successive
  // replications get neighboring starts, repeating after kStreams of them.
  const int64_t k = (static_cast<int64_t>(seed) * 100003 + rep) % kStreams;
  return -static_cast<int32_t>(k + 1);
}

void ordinary_sample(int32_t seed, int32_t rep, int32_t P, int32_t L,
                     std::vector<int32_t>& weight) {
  weight.assign(static_cast<std::size_t>(P), 0);
  Ran1State g;
  int32_t idum = replication_seed(seed, rep);
  for (int32_t m = 0; m < L; ++m) {
    // The draw is over all L sites, but only the first P have a weight. With L 1000 and P 300, a
    // draw of 0.25 counts site 250, while 0.8 gives site 800 and is dropped, so the weights may
    // sum to less than L.
    const auto site = static_cast<int32_t>(static_cast<double>(L) * ran1(g, &idum));
    if (site < P) ++weight[static_cast<std::size_t>(site)];
  }
}

std::vector<std::string> replication_splits(const SampleSites& sites, int32_t seed, int32_t rep,
                                            int32_t L, ReplicationTree kind) {
  // A fresh slot and the same build as a full run, so one replication can be reproduced by itself.
  Slot s = new_slot(sites.n);
  s.rep = rep;
  build(sites, seed, L, kind, s);
  return s.splits;
}

int count_support(int32_t replications, int32_t seed, int threads, SplitCounts& counts,
                  ReplicationTree kind) {
  const int n = number_of_OTU;
  const int32_t L = seq_length;
  const SampleSites sites = sample_sites();
  const int workers = std::min<int64_t>(threads_for(threads), replications);
  // Two slots per worker let threads build ahead while this one tallies. With 4 workers there are
  // 8 slots, and replications 0 and 8 share slot 0.
  const int window = std::max(1, 2 * workers);
  // Filled before any job starts, since growing it would move slots in use. Declared ahead of
  // pool, so that on return the pool is destroyed first.
  std::vector<Slot> slots;
  for (int k = 0; k < window; ++k) slots.push_back(new_slot(n));

  std::optional<plat::JobSet> pool;
  if (workers > 1)
    pool.emplace(window,
                 [&](int k) { build(sites, seed, L, kind, slots[static_cast<std::size_t>(k)]); });
  // Without a pool this only stores the number; the loop below then builds the tree itself.
  auto start = [&](int32_t rep) {
    Slot& s = slots[static_cast<std::size_t>(rep % window)];
    s.rep = rep;
    if (pool) pool->submit(rep % window);
  };
  for (int32_t rep = 0; rep < std::min<int32_t>(window, replications); ++rep) start(rep);
  for (int32_t rep = 0; rep < replications; ++rep) {
    if (postoi()) return 2;
    Slot& s = slots[static_cast<std::size_t>(rep % window)];
    if (pool)
      pool->wait_for(rep % window);
    else
      build(sites, seed, L, kind, s);
    add_tree(counts, s.splits);
    // Only now may the slot be reused: its splits have been tallied, and the next job overwrites
    // them.
    if (rep + window < replications) start(rep + window);
    replication_line(rep + 1, replications);
  }
  return 0;
}

namespace {

// What the support twin needs of the report just written.
struct Written {
  std::string path;
  nwk::Tree tree;
  std::vector<std::string> splits;  // of the report's interior branches, in row order
};
Written written;

}  // namespace

void reset_support() {
  SupportSeed = 0;
  support_replications = kStartReplications;
  support_tree = kStartTree;
  written = Written{};
}

namespace {

// Installed as report_written while the report is saved. It copies the tree and splits out of the
// shared analysis state for use afterwards.
void keep_written(const std::string& path) {
  written.path = path;
  written.tree = newick_tree();
  written.splits = splits_of(branch, number_of_OTU);
}

// The report's twin with each interior branch's support.
std::string support_twin(const SplitCounts& counts) {
  const int n = number_of_OTU;
  nwk::Tree t = written.tree;
  for (int k = 0; k < n - 3; ++k) {
    const auto found = counts.count.find(written.splits[static_cast<std::size_t>(k)]);
    const int32_t times = found == counts.count.end() ? 0 : found->second;
    // Branches 0 to n - 1 lead to the tips, so interior branch k sits at n + k: for 6 tips, 6 to
    // 8. A split found in no replication gets 0.
    t.branches[static_cast<std::size_t>(n + k)].boot =
        std::stoi(percent_label(times, counts.trees));
  }
  return nwk::newick_text(t);
}

std::string consensus_text(const SplitCounts& counts) {
  std::vector<NewickClade> clades;
  for (const auto& [members, times] : extended_majority(counts, number_of_OTU)) {
    NewickClade c;
    c.members = members;
    c.label = percent_label(times, counts.trees);
    clades.push_back(c);
  }
  return newick_of_clades(names, clades, {});
}

// The replications as the screen and the summary table name them.
std::string support_words(int32_t replications, int32_t seed) {
  char text[96];
  std::snprintf(text, sizeof text, "support from %ld replications (%s), seed %ld",
                static_cast<long>(replications),
                support_tree == ReplicationTree::Search ? "searched NJ trees" : "NJ trees",
                static_cast<long>(seed));
  return text;
}

bool write_or_tell(const std::string& path, const std::string& text) {
  std::string why;
  if (plat::write_whole_file(path, text, &why)) return true;
  // The fixed words take 19 of the 69 characters, leaving 50 for the path.
  const std::string before = " Could not write ", after = "! ";
  kit::OK(before + file_label(path, 69 - before.size() - after.size()) + after);
  return false;
}

}  // namespace

int support_for_last_ME() {
  if (read_ME() != 1) {
    kit::OK("There is no ME tree saved!");
    return 0;
  }
  SplitCounts counts;
  const int32_t seed = support_seed();
  // Counting comes before any report work, so an interruption returns with nothing written.
  if (count_support(support_replications, seed, 0, counts, support_tree) == 2) return 1;

  const std::string what = support_words(counts.trees, seed);
  written = Written{};
  report_written = keep_written;
  set_summary_note(what);
  FirstTree = 1;
  compute_distances();
  make_topo();
  NJTree = 0;
  const int reported = save_detailed_tree();
  FirstTree = 0;
  // The note and the hook are cleared before the result is tested, so a failed report doesn't
  // leave them set for later ones.
  set_summary_note("");
  report_written = nullptr;
  if (!reported) return 0;

  const std::string twin = support_twin(counts);
  // Stops at the first failure: the consensus is written only once the twin has been.
  const bool ok =
      !twin.empty() && write_or_tell(plat::replace_extension(written.path, "nwk"), twin) &&
      write_or_tell(plat::replace_extension(written.path, "con.nwk"), consensus_text(counts));
  lower_status_window();
  std::string line = what;
  line[0] = 'S';
  write_at(12, 17, kWhite, kLightGray, "  %s  ", line.c_str());
  return ok ? 1 : 0;
}

}  // namespace fen
