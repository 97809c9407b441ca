// The saved topologies of a data set: the whole branch matrix of the NJ tree
// (extension "NJ") and of the current ME tree (extension "ME").
#pragma once

namespace fen {

// type 2 "ME", any other "NJ". 1 written, 0 the file cannot be created.
int write_TT(int type);

// type 2 "ME", any other "NJ". 1 read into branch; 0 the file does not exist
// or does not hold a tree for the current n (branch is then unchanged).
int read_TT(int type);

int write_ME();
int read_ME();
int write_NJ();
int read_NJ();

}  // namespace fen
