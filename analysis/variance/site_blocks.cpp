#include "analysis/variance/site_blocks.h"

#include <atomic>

#include "platform/thread_pool.h"

namespace fen {

int site_blocks(int32_t sites) {
  return static_cast<int>((sites + kSiteBlock - 1) / kSiteBlock);
}

bool for_site_blocks(
    int32_t sites, const SiteTick& tick,
    const std::function<void(int block, int32_t from, int32_t to, int slot)>& job) {
  const int blocks = site_blocks(sites);
  if (tick && tick(0, sites)) return false;
  std::atomic<bool> stop{false};
  std::atomic<int64_t> done{0};
  plat::parallel_for(blocks, 1, [&](int lo, int hi, int slot) {
    for (int b = lo; b < hi; ++b) {
      if (stop.load(std::memory_order_relaxed)) return;
      const int32_t from = b * kSiteBlock;
      const int32_t to = from + kSiteBlock < sites ? from + kSiteBlock : sites;
      job(b, from, to, slot);
      const int64_t now = done.fetch_add(to - from, std::memory_order_relaxed) + (to - from);
      // Only the calling thread may touch the screen and the keyboard.
      if (slot == 0 && tick && tick(now, sites)) stop.store(true, std::memory_order_relaxed);
    }
  });
  if (stop.load()) return false;
  // The workers may have run the last blocks: the end is told here.
  return !(tick && tick(sites, sites));
}

}  // namespace fen
