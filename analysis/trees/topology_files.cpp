#include "analysis/trees/topology_files.h"

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/screen_text.h"
#include "platform/platform.h"
#include "uikit/input.h"
#include "uikit/screen_frame.h"

namespace fen {

namespace {

std::string topology_file_name(int type) {
  std::string name = Imechko;
  kit::filnam(name, type == 2 ? "ME" : "NJ");
  return name;
}

// Side codes 1..4 only, an external row with its own OTU alone on code 1
// and no code 4: anything else is not a tree of this data set.
bool plausible_rows(const ChMatrix& m) {
  const int n = number_of_OTU;
  for (int r = 0; r < 2 * n - 3; ++r) {
    int count[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
      int c = m[r][i];
      if (c < 1 || c > 4) return false;
      ++count[c];
    }
    if (r < n) {
      if (m[r][r] != 1 || count[1] != 1 || count[2] == 0 || count[3] == 0 || count[4] != 0)
        return false;
    } else if (count[1] == 0 || count[2] == 0 || count[3] == 0 || count[4] == 0) {
      return false;
    }
  }
  return true;
}

// A set of OTUs, 64 to a word.
using Members = std::vector<uint64_t>;

// The OTUs of row r with a code in [low, high], turned so that OTU 0 is
// out; `count` is told how many there were before the turn.
Members members(const ChMatrix& m, int r, int low, int high, int& count) {
  const int n = number_of_OTU;
  Members s(static_cast<std::size_t>(n + 63) / 64, 0);
  count = 0;
  for (int i = 0; i < n; ++i)
    if (m[r][i] >= low && m[r][i] <= high) {
      s[static_cast<std::size_t>(i) / 64] |= uint64_t{1} << (i % 64);
      ++count;
    }
  if (s[0] & 1) {
    for (auto& w : s) w = ~w;
    if (n % 64) s.back() &= (uint64_t{1} << (n % 64)) - 1;
  }
  return s;
}

bool compatible(const Members& a, const Members& b) {
  bool both = false, only_a = false, only_b = false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    both = both || (a[k] & b[k]);
    only_a = only_a || (a[k] & ~b[k]);
    only_b = only_b || (~a[k] & b[k]);
  }
  // OTU 0 is in neither, so the fourth combination always occurs.
  return !(both && only_a && only_b);
}

// The rows describe one binary tree: the interior rows are n-3 different,
// pairwise compatible splits (which make exactly one tree), and every
// cluster a row names (codes 1..4 of an interior row, 2 and 3 of an
// external one) is one OTU or a side of one of those splits.
bool one_tree(const ChMatrix& m) {
  const int n = number_of_OTU;
  std::set<Members> splits;
  int count = 0;
  for (int r = n; r < 2 * n - 3; ++r) {
    Members s = members(m, r, 1, 2, count);
    for (const Members& t : splits)
      if (!compatible(s, t)) return false;
    if (!splits.insert(s).second) return false;
  }
  for (int r = 0; r < 2 * n - 3; ++r)
    for (int code = r < n ? 2 : 1; code <= (r < n ? 3 : 4); ++code) {
      const Members c = members(m, r, code, code, count);
      if (count != 1 && !splits.count(c)) return false;
    }
  return true;
}

}  // namespace

int write_TT(int type) {
  const int n = number_of_OTU;
  const std::string name = topology_file_name(type);
  std::string text;
  text.reserve(static_cast<std::size_t>(2 * n - 3) * (2 * n + 2));
  for (int r = 0; r < 2 * n - 3; ++r) {
    for (int i = 0; i < n; ++i) {
      text += ' ';
      const int code = branch[r][i];
      if (code >= 0 && code <= 9)
        text += static_cast<char>('0' + code);
      else
        text += std::to_string(code);
    }
    text += "\r\n";
  }
  // Whole or not at all: a run killed here keeps the tree saved before.
  if (plat::write_whole_file(name, text, nullptr)) return 1;
  const std::string before = " Cannot save the tree in ", after = "! ";
  kit::OK(before + file_label(name, 69 - before.size() - after.size()) + after);
  return 0;
}

int read_TT(int type) {
  const int n = number_of_OTU;
  const std::string name = topology_file_name(type);
  std::FILE* f = plat::open_file(name, "rb");
  if (!f) return 0;
  ChMatrix read = ch_matrix(2 * n - 3, n);
  bool complete = true;
  for (int r = 0; r < 2 * n - 3 && complete; ++r)
    for (int i = 0; i < n; ++i) {
      int16_t v = kit::read_int(f);
      if (v < 0) {
        complete = false;
        break;
      }
      read[r][i] = static_cast<int8_t>(v > 9 ? 0 : v);
    }
  std::fclose(f);
  if (!complete || !plausible_rows(read) || !one_tree(read)) {
    const std::string before = " The saved tree in ", after = " does not fit this data set! ";
    // A message box shows 69 characters: the name gives way, not the warning.
    kit::OK(before + file_label(name, 69 - before.size() - after.size()) + after);
    return 0;
  }
  for (int r = 0; r < 2 * n - 3; ++r) branch[r] = read[r];
  return 1;
}

int write_ME() {
  return write_TT(2);
}
int read_ME() {
  return read_TT(2);
}
int write_NJ() {
  return write_TT(1);
}
int read_NJ() {
  return read_TT(1);
}

}  // namespace fen
