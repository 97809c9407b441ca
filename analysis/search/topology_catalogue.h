// The catalogue of examined topologies: one text file per topological
// distance class, named after the data file with a three-digit extension.
#pragma once

#include <cstdio>
#include <string>
#include <unordered_map>

#include "analysis/driver/analysis_state.h"

namespace fen {

// The reference topology of the temporary ME tree, kept in memory as well:
// store_topo(0) (the reset step) copies topo here. d_t uses it when the
// class-0 file is missing or cut short.
extern ChMatrix topo_ME;

// Names the class file in Imechko (extension "%3d" with zeros) and opens it
// with mode atr ("r" or "a"); the stream is also left in TOP; null on failure.
std::FILE* open_file_for_d_t(int d_t, const char* atr);
// Appends topo as one line to the class file (created if needed).
void store_topo(int d_t);
// 1 a topology was read from TOP into topo1; -1 no stream or the file ended first.
int read_topo();
// Topological distance of topo from the reference: 2*((n-3) - shared rows).
// -1 when there is no reference at all (no class-0 file, no topo_ME).
int d_t();
// Sets Dt; 1 when topo is new in its class and has just been recorded, else 0.
int is_this_a_new_tree();

// ---- the same catalogue held in memory, for the bootstrap's lookups ----
//
// Every class's topologies as read_topo reads them from its file, kept in
// step with store_topo (what it wrote whole) and forgotten when the reset
// step deletes the files. A class is read from its file once, when it is
// first needed after that. While only this program touches the files, the
// answers are those of d_t and is_this_a_new_tree.

// The equality of two topologies as are_they_identical sees it.
std::string topology_key(const ChMatrix& t, int n);

// The reference's rows, counted: d_t without reading the class-0 file.
struct ReferenceRows {
  std::unordered_map<std::string, int> count;
  int ok = 0;  // 0: no reference (d_t gives -1)
};
ReferenceRows reference_rows();

// d_t of topology t against the reference; safe on any thread.
int distance_to(const ReferenceRows& ref, const ChMatrix& t, int n);

// Whether class dt is held and holds key; safe on any thread while this one
// runs the catalogue. A class not read yet holds nothing here.
bool catalogue_holds(int dt, const std::string& key);

// is_this_a_new_tree for topo, its distance dt and key already worked out.
int is_this_a_new_tree_known(int dt, const std::string& key);

// The files were deleted (the reset step).
void forget_catalogue();
// The start state: nothing held, no stream open, no reference, no failure told.
void reset_catalogue();

}  // namespace fen
