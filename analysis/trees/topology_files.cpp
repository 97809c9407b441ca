#include "analysis/trees/topology_files.h"

#include <cstdio>
#include <string>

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
bool plausible_tree(const ChMatrix& m) {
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

}  // namespace

int write_TT(int type) {
  const int n = number_of_OTU;
  const std::string name = topology_file_name(type);
  std::string text;
  text.reserve(static_cast<std::size_t>(2 * n - 3) * (2 * n + 2));
  for (int r = 0; r < 2 * n - 3; ++r) {
    for (int i = 0; i < n; ++i) {
      text += ' ';
      text += std::to_string(branch[r][i]);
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
  if (!complete || !plausible_tree(read)) {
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
