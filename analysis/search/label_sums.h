// Label sums of the split index: each OTU has a fixed random 64-bit label
// and a group of OTUs is known by the XOR of its labels. The sums over a
// whole row run once or twice per neighbour repair, four labels at a time
// with AVX2 where the processor has it, one at a time elsewhere.
#pragma once

#include <cstdint>

namespace fen {

// The fixed label of an OTU.
uint64_t otu_label(int otu);

// XOR of the labels of the cells of `row` (n cells) with a code in [lo, hi].
uint64_t label_sum_between(const int8_t* row, const uint64_t* labels, int n, int lo, int hi);

// The sums of codes 1..4 at once, XORed into h[1..4].
void label_sums_by_code(const int8_t* row, const uint64_t* labels, int n, uint64_t h[5]);

}  // namespace fen
