/*
 * Measures a tree supplied by the user against a reference tree and reports whether its S differs
 * significantly. A tree file is first turned into rows of codes that match the data set's OTU
 * names. The test then loads a reference, a saved ME tree if there is one and otherwise an NJ
 * tree, and takes its S and topology before the given tree replaces it in branch. D, sD, Prob, Dt
 * and D_untested are globals that the screen lines and the result box read, so they must be set
 * before either is shown.
 */
#include "analysis/search/given_tree_job.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_values.h"
#include "analysis/driver/screen_text.h"
#include "analysis/search/difference_test.h"
#include "analysis/trees/canonical_topology.h"
#include "analysis/trees/fast_neighbor_joining.h"
#include "analysis/trees/given_tree.h"
#include "analysis/trees/least_squares.h"
#include "analysis/trees/topology_files.h"
#include "analysis/trees/tree_report.h"
#include "analysis/variance/branch_sd.h"
#include "analysis/variance/covariance.h"
#include "newick/newick_reader.h"
#include "platform/platform.h"
#include "uikit/screen_frame.h"

namespace fen {

namespace {

// A Newick file of this size holds a tree of millions of OTUs; anything
// larger is not a tree file.
constexpr long kLargestTreeFile = 64L << 20;

// On failure why holds the end of a sentence that the caller begins with the file's label; text
// may then hold a part of the file.
bool read_text(const std::string& path, std::string& text, std::string& why) {
  std::FILE* f = plat::open_file(path, "rb");
  if (!f) {
    why = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  text.clear();
  char buf[65536];
  std::size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
    text.append(buf, got);
    // Checked after each block, so text passes the limit by at most one buffer before reading
    // stops.
    if (static_cast<long>(text.size()) > kLargestTreeFile) {
      std::fclose(f);
      why = "is too large for a tree file";
      return false;
    }
  }
  // The error flag has to be read before fclose, after which f may no longer be used.
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) why = "could not be read";
  return !bad;
}

// The program's own reports end in .tre too, as many Newick files do.
bool looks_like_report(const std::string& text) {
  int count = 0, used = 0;
  char word[16] = "";
  // %n is not counted by sscanf, so 2 means both the number and the word were read. "12 OTUs"
  // matches, while a Newick text starting with "(" fails at %d.
  return std::sscanf(text.c_str(), "%d %15s%n", &count, word, &used) == 2 &&
         (std::strcmp(word, "sequences") == 0 || std::strcmp(word, "OTUs") == 0);
}

float lengths_only_sum() {
  // VarType is shared by the whole job, so it is changed for this one call only and then put back.
  const int16_t kept = VarType;
  VarType = kVarNone;
  l_and_sdl_from_file();
  VarType = kept;
  // Added up in double and rounded to float once, at the end.
  double sum = 0.0;
  for (float le : Le) sum += le;
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<float>().swap(Le);
  std::vector<float>().swap(Sd);
  return static_cast<float>(sum);
}

const char* reference_name(Reference r) {
  return r == Reference::SavedME ? "ME tree" : "NJ tree";
}

void upper_window() {
  if (Done2) return;
  kit::txt_scre(2, 8, 76, 12, " ", 59, 1, 63);
  Done2 = 1;
}

void result_lines(Reference r) {
  upper_window();
  // Each row is blanked first, or a shorter text would leave the end of the previous one standing.
  write_at(4, 9, kLightCyan, kCyan, "%s", Blank);
  write_at(4, 9, kLightCyan, kCyan, " Given tree against the %s: topological distance %d ",
           reference_name(r), Dt);
  write_at(4, 10, kLightCyan, kCyan, "%s", Blank);
  const char* S = r == Reference::SavedME ? "S(ME)" : "S(NJ)";
  if (D_untested)
    write_at(4, 10, kLightCyan, kCyan, " Difference in S values: %f \xF1 ? (not tested), %s = %f ",
             D, S, S_ME);
  else
    write_at(4, 10, kLightCyan, kCyan, " Difference in S values: %f \xF1 %f (%4.0f%%), %s = %f ", D,
             sD, 100.0 * Prob, S, S_ME);
  write_at(4, 11, kLightCyan, kCyan, "%s", Blank);
  // The untested case comes first: its Prob is set to 0 and would otherwise read as a plain "not
  // significant".
  if (D_untested)
    write_at(4, 11, kLightCyan, kCyan, " D could not be tested (saturated pairs) ");
  else if (!is_significant(Prob, Significance))
    write_at(4, 11, kLightCyan, kCyan, " The difference is not significant at %2.0f%% level ",
             100.0 * Significance);
  else if (D < 0.0f)
    write_at(4, 11, kLightCyan, kCyan, " The given tree is significantly shorter: S smaller! ");
  else
    write_at(4, 11, kLightCyan, kCyan, " This topology can be rejected! ");
}

// The menu comes back over the status window: the result is told in a box.
void tell_result() {
  char text[96];
  const double level = 100.0 * Significance;
  if (D_untested)
    std::snprintf(text, sizeof text, " D = %f: not tested (saturated pairs) ", D);
  else if (!is_significant(Prob, Significance))
    std::snprintf(text, sizeof text, " D = %f, sD = %f (%.0f%%): not significant at %.0f%% ", D, sD,
                  100.0 * Prob, level);
  else if (D < 0.0f)
    std::snprintf(text, sizeof text, " D = %f, sD = %f (%.0f%%): the given tree is shorter ", D, sD,
                  100.0 * Prob);
  else
    std::snprintf(text, sizeof text, " D = %f, sD = %f (%.0f%%): rejected at %.0f%% ", D, sD,
                  100.0 * Prob, level);
  kit::OK(text);
}

}  // namespace

int read_given_tree(const std::string& path, ChMatrix& codes, std::vector<std::string>& why) {
  why.clear();
  const std::string label = file_label(path, 40);
  std::string text, reason;
  if (!read_text(path, text, reason)) {
    why.push_back("The tree file " + label + " " + reason);
    return 0;
  }
  if (looks_like_report(text)) {
    why.push_back("The file " + label + " is a tree report, not a Newick tree:");
    why.push_back("choose its Newick twin (.nwk), or a Newick file");
    return 0;
  }
  nwk::ReadTree tree;
  const bool nexus = nwk::is_nexus(text);
  if (!(nexus ? nwk::read_nexus_tree(text, tree, reason) : nwk::read_newick(text, tree, reason))) {
    why.push_back("The tree file " + label + ": " + reason);
    return 0;
  }
  if (!given_tree_codes(tree, names, codes, why)) {
    // The heading goes in front of the lines given_tree_codes has already put in why.
    why.insert(why.begin(), "The tree of " + label + " does not fit the data set:");
    return 0;
  }
  return 1;
}

// Must run while branch still holds the reference, because the lengths and the canonical topology
// are both taken from it.
void take_as_reference(ChMatrix& canonical) {
  const int n = number_of_OTU;
  S_ME = lengths_only_sum();
  recompute_y_vector();
  make_topo(branch, canonical, n);
}

// Both arguments must be canonical, with no row twice in either, since whole rows are compared for
// equality. With n = 6 there are 3 interior rows each; 2 shared give 2 * (3 - 2) = 2.
int topological_distance(const ChMatrix& a, const ChMatrix& b, int n) {
  int shared = 0;
  for (int i = 0; i < n - 3; ++i)
    for (int j = 0; j < n - 3; ++j)
      if (a[static_cast<std::size_t>(i)] == b[static_cast<std::size_t>(j)]) ++shared;
  return 2 * ((n - 3) - shared);
}

Reference load_reference() {
  if (read_ME() == 1) return Reference::SavedME;
  if (read_NJ() == 1) return Reference::SavedNJ;
  // On a copy of the distances: the given tree is measured on d itself.
  const int n = number_of_OTU;
  FMatrix work_d = d;
  ChMatrix tree = ch_matrix(2 * n - 3, n);
  std::vector<int16_t> work, cluster;
  if (fast_NJ_tree(work_d, tree, work, cluster) != 1) return Reference::None;
  // take_as_reference works from branch, so the new tree has to be there on return.
  branch = tree;
  write_NJ();
  return Reference::NewNJ;
}

int test_given_tree(const ChMatrix& given) {
  const int n = number_of_OTU;
  const Reference r = load_reference();
  if (r == Reference::None) {
    kit::OK(" No ME or NJ tree to measure the given tree against! ");
    return 0;
  }
  if (r == Reference::SavedNJ)
    kit::OK(" No ME tree is saved: the given tree is measured against the NJ tree ");
  if (r == Reference::NewNJ)
    kit::OK(" No ME tree is saved: the given tree is measured against a new NJ tree ");
  ChMatrix reference_topo;
  take_as_reference(reference_topo);

  // The reference is overwritten here; from now on only S_ME, reference_topo and what
  // take_as_reference computed stand for it.
  branch = given;
  ChMatrix given_topo;
  make_topo(branch, given_topo, n);
  Dt = static_cast<int16_t>(topological_distance(reference_topo, given_topo, n));
  int got = kDifferenceTested;
  if (Dt == 0) {
    // The reference itself, whatever the order of its rows: its S summed
    // in another order would differ from S(ME) in the last bits only.
    D = 0.0f;
    sD = 0.0f;
  } else {
    difference_over_every_row();
    // Unlike difference_and_sd, this does not stop at a D low enough for adoption: a shorter given
    // tree needs its sD too. The coefficients must be in l_y by now.
    got = difference_with_sd();
  }
  if (got == kDifferenceNoFile) {
    warn_covariance_file();
    return 0;
  }
  // A D that cannot be tested is never held against the tree.
  D_untested = got == kDifferenceSaturated ? 1 : 0;
  // With Dt = 0 sD is 0, for which difference_confidence returns 1, and the reference would be
  // rejected against itself; hence the explicit 0.
  Prob = D_untested || Dt == 0 ? 0.0f : difference_confidence(D, sD);
  result_lines(r);

  FirstTree = 0;
  NJTree = 0;
  make_topo();
  const int written = save_detailed_tree();
  if (written) tell_result();
  // Cleared only now, because tell_result still reads it.
  D_untested = 0;
  return written;
}

}  // namespace fen
