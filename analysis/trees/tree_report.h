// The tree report (".tre"): names, every branch with its length, standard
// error and confidence, S, the status lines and the canonical topology.
#pragma once

#include <cstdint>
#include <string>

#include "newick/newick_writer.h"

namespace fen {

// Writes the report of the tree in branch under the next serial, its
// Newick twin and its line of the summary table. With FirstTree 1 also
// sets S_ME and the lower triangle of l_y.
// 1 written; 0 not written (a warning box has said why).
int save_detailed_tree();
// 1 when the user interrupted the last save_detailed_tree (nothing written).
int report_interrupted();

// Called by save_detailed_tree with the report's path once it is written,
// while Le and Sd still hold its branches (null: nobody listens).
extern void (*report_written)(const std::string& path);
// No hook, no interrupted report, no scratch of the parent links.
void reset_report_state();

// Parent links of the report's drawing into with_whom. 1 done, 0 when
// branch does not describe a tree.
int fix_with_whom();

// Links the two subtrees on `side` of a branch to `ancestor`, recursively.
// 1 done, 0 when a subtree matches no branch.
int find_whom(int side, int ancestor);

// The branch whose one side is the OTU set in part1, and which side it is
// (-1 for an external branch); -1 when no branch matches.
int find_matching(int& side);

// When report 0000 of the data set in Imechko exists, deletes its reports
// (the whole base name, four digits, ".tre", case ignored), their Newick
// twins (".nwk", ".con.nwk") and its summary table (".tsv"). 1 something
// was deleted, 0 nothing.
int kill_trees();

// 1 when a report or Newick twin of the data set in Imechko exists.
int has_reports();

// True when name is base, four digits and ".tre", ".nwk" or ".con.nwk",
// case ignored.
bool is_report_file(const std::string& name, const std::string& base);

// The report of the tree in branch from Le, Sd, with_whom, topo, names and
// the options, lines ending in "\n": what save_detailed_tree writes (with
// CR LF).
std::string report_text();

// The serial after the highest report of the data set in Imechko (0 when
// it has none), so earlier reports stay.
int32_t first_serial_after_reports();

// Path of the report with this serial for the data file in Imechko.
std::string report_name(int32_t serial);

// The report's Newick twin: same path and serial, extension "nwk".
std::string twin_name(int32_t serial);

// The tree of the report being written (Le, Sd, with_whom, names, the
// count of saturated pairs), as its Newick twin shows it.
nwk::Tree newick_tree();

}  // namespace fen
