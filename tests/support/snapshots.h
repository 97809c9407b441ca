// The screen snapshots a headless run appends to its --screen file: a line
// "=== snap N LABEL", 25 rows of UTF-8 text, and with --screen-attrs a line
// "--- attr" and 25 rows of hexadecimal attribute pairs.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace vxtest {

struct Snapshot {
  std::string label;
  std::vector<std::string> rows;   // as written, UTF-8
  std::vector<std::string> attrs;  // empty without --screen-attrs
};

inline std::vector<Snapshot> parse_snapshots(const std::string& text) {
  constexpr int kRows = 25;
  std::vector<Snapshot> snaps;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("=== snap ", 0) == 0) {
      Snapshot s;
      const std::size_t sp = line.find(' ', 9);
      s.label = sp == std::string::npos ? "" : line.substr(sp + 1);
      for (int r = 0; r < kRows && std::getline(in, line); ++r) s.rows.push_back(line);
      snaps.push_back(s);
    } else if (line == "--- attr" && !snaps.empty()) {
      for (int r = 0; r < kRows && std::getline(in, line); ++r) snaps.back().attrs.push_back(line);
    }
  }
  return snaps;
}

}  // namespace vxtest
