// The trees at topological distance 2 and 4 around the tree in branch, made
// one after another by rewriting side codes in place.
#pragma once

#include <cstdint>

namespace fen {

// The code tables of two adjacent interior branches: cells 2(g-1), 2(g-1)+1
// are the codes of group g in the first and in the second branch.
extern const int8_t C0[10], C1[10], C2[10], C3[10], C4[10], C5[10], C6[10], C7[10], C8[10], C9[10],
    C10[10];

// 0 all done, 1 a better tree is in branch, 2 interrupted
// (3 the scratch file failed, the search is to end).
int look_for_dt_2();
int look_for_dt_4();
// 1 a better tree is in branch, 0 none (the tree restored).
int rearrange_two_branches(int bran1, int bran2);
int change_two(int bran1, int bran2, int study);
void permutate(int bran, int i1, int i2);
void fix_around(int bran);
void fix_interior(int master_bran, int clus);
void find_total();
void show_total();
// The progress line written again as it stands (no pending write taken).
void show_progress_line();

// One interchange of row a (codes 1 and `code` exchanged) studied and, when
// it is not better, undone: 0 none better, else the study's result.
int study_interchange(int a, int code);

// The progress line of the distance-4 pass: marked as changed, and written
// when marked (before anything can look at the screen).
void note_progress();
void flush_progress();

}  // namespace fen
