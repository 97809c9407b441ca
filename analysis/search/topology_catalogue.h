// The catalogue of examined topologies: one text file per topological
// distance class, named after the data file with a three-digit extension.
#pragma once

#include <cstdio>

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

}  // namespace fen
