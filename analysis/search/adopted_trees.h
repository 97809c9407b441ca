// The topologies adopted as temporary ME trees during one search. None is
// adopted a second time, so every search ends, whatever ties the data hold.
#pragma once

namespace fen {

// A new search (or new data) starts with none.
void forget_adopted_trees();
// Records the topology in branch as adopted.
void remember_adopted_tree();
// 1 when the topology in branch has been adopted in this search.
int adopted_before();

}  // namespace fen
