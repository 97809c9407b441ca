// The stored sites in fixed blocks on all threads, for sums whose order of
// additions must not depend on the thread count: each block keeps its own
// partial sum and the caller adds them in block order.
#pragma once

#include <cstdint>
#include <functional>

#include "analysis/variance/site_weights.h"

namespace fen {

int site_blocks(int32_t sites);

// job(block, first site, end site, slot) for every block. `tick(sites
// done, sites)` runs on the calling thread between its blocks, once before
// any and once after all; true stops the rest. False when stopped.
bool for_site_blocks(int32_t sites, const SiteTick& tick,
                     const std::function<void(int block, int32_t from, int32_t to, int slot)>& job);

}  // namespace fen
