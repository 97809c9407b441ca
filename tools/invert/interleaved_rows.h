// Gathers the rows of block-interleaved formats (Clustal, MEGA): names in
// the order of the first block, later blocks continue them.
#pragma once

#include <unordered_map>

#include "tools/invert/alignment.h"

namespace invert {

struct InterleavedRows {
  Alignment a;
  std::unordered_map<std::string, size_t> index;
  bool first_block = true;

  // The sequence a row of this name continues; a name seen twice in the
  // first block is a duplicate, a name first seen later is an error.
  Sequence& row(const std::string& name, int32_t line) {
    auto it = index.find(name);
    if (it == index.end()) {
      if (!first_block) throw BadInput(line, "sequence \"" + name + "\" is not in the first block");
      index.emplace(name, a.seqs.size());
      a.seqs.push_back({name, "", line});
      return a.seqs.back();
    }
    if (first_block) {
      if (it->second != 0)
        throw BadInput(line, "two sequences are named \"" + name + "\" (the other on line " +
                                 std::to_string(a.seqs[it->second].line) + ")");
      first_block = false;
    }
    return a.seqs[it->second];
  }
};

}  // namespace invert
