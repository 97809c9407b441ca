#include "analysis/search/split_index.h"

#include <cstring>

#include "analysis/search/label_sums.h"

namespace fen {

namespace {

// The side of row with codes in [lo, hi], named by the side without OTU 0.
uint64_t side_key(const SplitIndex& x, const std::vector<int8_t>& row, int lo, int hi) {
  const uint64_t h = label_sum_between(row.data(), x.label.data(), x.n, lo, hi);
  return row[0] >= lo && row[0] <= hi ? h ^ x.label[x.n] : h;
}

std::size_t home(const SplitIndex& x, uint64_t key) {
  return static_cast<std::size_t>(key) & (x.slot.size() - 1);
}

// Sixteen cells at a time (a comparison gives -1 or 0 per cell).
typedef int8_t Cells __attribute__((vector_size(16)));

// 1 when {code in master} is one side of row g's split (codes 1, 2 | 3, 4).
bool same_split(const int8_t* m, const int8_t* g, int n, int code) {
  const int8_t flip = (m[0] == code) != (g[0] >= 3) ? -1 : 0;
  Cells vcode, vtwo, vflip, differ{};
  for (int lane = 0; lane < 16; ++lane) vcode[lane] = static_cast<int8_t>(code);
  vtwo = vcode - vcode + 2;
  vflip = vcode - vcode + flip;
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    Cells a, b;
    std::memcpy(&a, m + i, sizeof a);
    std::memcpy(&b, g + i, sizeof b);
    differ |= static_cast<Cells>(a == vcode) ^ static_cast<Cells>(b > vtwo) ^ vflip;
  }
  uint64_t w[2];
  std::memcpy(w, &differ, sizeof w);
  if (w[0] | w[1]) return false;
  for (; i < n; ++i)
    if (((m[i] == code) != (g[i] >= 3)) != (flip != 0)) return false;
  return true;
}

int slot_of(const SplitIndex& x, uint64_t key, const ChMatrix& tree, int master, int code,
            int except) {
  const std::size_t mask = x.slot.size() - 1;
  for (std::size_t p = home(x, key);; p = (p + 1) & mask) {
    const int r = x.slot[p];
    if (r < 0) return -1;
    if (x.key[r - x.n] != key || r == except) continue;
    // Labels can collide: the row must really have that split.
    const int8_t* m = tree[master].data();
    const int8_t* g = tree[r].data();
    if (same_split(m, g, x.n, code)) return r;
  }
}

void put(SplitIndex& x, int row) {
  const std::size_t mask = x.slot.size() - 1;
  std::size_t p = home(x, x.key[row - x.n]);
  while (x.slot[p] >= 0) p = (p + 1) & mask;
  x.slot[p] = row;
}

// Takes the row out, shifting back the rows probed past its place.
void take(SplitIndex& x, int row) {
  const std::size_t mask = x.slot.size() - 1;
  std::size_t p = home(x, x.key[row - x.n]);
  while (x.slot[p] != row) {
    if (x.slot[p] < 0) return;
    p = (p + 1) & mask;
  }
  x.slot[p] = -1;
  for (std::size_t q = (p + 1) & mask; x.slot[q] >= 0; q = (q + 1) & mask) {
    const std::size_t h = home(x, x.key[x.slot[q] - x.n]);
    // The entry at q may move to the hole at p unless its home lies in (p, q].
    const bool stays = p <= q ? (p < h && h <= q) : (p < h || h <= q);
    if (stays) continue;
    x.slot[p] = x.slot[q];
    x.slot[q] = -1;
    p = q;
  }
}

}  // namespace

SplitIndex index_splits(const ChMatrix& tree, int n) {
  SplitIndex x;
  x.n = n;
  x.label.resize(n + 1);
  uint64_t all = 0;
  for (int i = 0; i < n; ++i) all ^= x.label[i] = otu_label(i);
  x.label[n] = all;
  const int rows = n >= 4 ? n - 3 : 0;
  x.key.resize(rows);
  std::size_t size = 16;
  while (size < 4 * static_cast<std::size_t>(rows)) size *= 2;
  x.slot.assign(size, -1);
  for (int k = 0; k < rows; ++k) {
    x.key[k] = side_key(x, tree[n + k], 1, 2);
    put(x, n + k);
  }
  return x;
}

void index_row(SplitIndex& x, const ChMatrix& tree, int row) {
  if (row < x.n || row - x.n >= static_cast<int>(x.key.size())) return;
  if (static_cast<int>(tree[row].size()) != x.n) return;
  take(x, row);
  x.key[row - x.n] = side_key(x, tree[row], 1, 2);
  put(x, row);
}

int row_of_cluster(const SplitIndex& x, const ChMatrix& tree, int master, int code, int except) {
  // An index of another data set's tree knows nothing of this one.
  if (x.key.empty() || static_cast<int>(tree[master].size()) != x.n) return -1;
  const uint64_t key = side_key(x, tree[master], code, code);
  return slot_of(x, key, tree, master, code, except);
}

void cluster_keys(const SplitIndex& x, const ChMatrix& tree, int master, uint64_t keys[5]) {
  keys[0] = keys[1] = keys[2] = keys[3] = keys[4] = 0;
  if (x.key.empty() || static_cast<int>(tree[master].size()) != x.n) return;
  const int8_t* r = tree[master].data();
  label_sums_by_code(r, x.label.data(), x.n, keys);
  if (r[0] >= 1 && r[0] <= 4) keys[r[0]] ^= x.label[x.n];
}

int row_of_key(const SplitIndex& x, const ChMatrix& tree, int master, int code, uint64_t key,
               int except) {
  if (x.key.empty() || static_cast<int>(tree[master].size()) != x.n) return -1;
  return slot_of(x, key, tree, master, code, except);
}

SplitIndex ME_splits;

}  // namespace fen
