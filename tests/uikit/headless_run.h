// Runs a program of the package headless on a key script in a private temp
// folder and reads back what it printed and the screen snapshots it wrote.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/headless_run.h"
#include "tests/support/snapshots.h"
#include "tests/support/temp_folder.h"

namespace vxtest {

namespace fs = std::filesystem;

using TempDir = TempFolder;

// One screen: 25 rows of 80 cells, each cell the UTF-8 text of its character,
// and the attributes when they were asked for.
struct Snap {
  std::string label;
  std::vector<std::vector<std::string>> cells;
  std::vector<std::string> attrs;

  // Text of `len` cells of row y from column x (kit coordinates, 1-based).
  std::string at(int x, int y, int len) const {
    std::string s;
    for (int c = x; c < x + len && c <= 80; ++c) s += cells[y - 1][c - 1];
    return s;
  }
  std::string row(int y) const { return at(1, y, 80); }
  int attr(int x, int y) const {
    return std::stoi(attrs[y - 1].substr(2 * (x - 1), 2), nullptr, 16);
  }
  bool blank() const {
    for (int y = 1; y <= 25; ++y)
      if (row(y).find_first_not_of(' ') != std::string::npos) return false;
    return true;
  }
};

inline std::vector<std::string> split_utf8(const std::string& line) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < line.size();) {
    const unsigned char c = line[i];
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(line.substr(i, n));
    i += n;
  }
  return out;
}

inline std::vector<Snap> to_snaps(const std::vector<Snapshot>& parsed) {
  std::vector<Snap> snaps;
  for (const Snapshot& p : parsed) {
    Snap s;
    s.label = p.label;
    for (const std::string& row : p.rows) {
      auto cells = split_utf8(row);
      cells.resize(80, " ");
      s.cells.push_back(cells);
    }
    s.attrs = p.attrs;
    snaps.push_back(s);
  }
  return snaps;
}

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<Snap> snaps;
  const Snap& last() const { return snaps.back(); }
  const Snap* find(const std::string& label) const {
    for (const auto& s : snaps)
      if (s.label == label) return &s;
    return nullptr;
  }
};

// Runs `program args` in `dir` on the key script `keys`.
inline RunResult run_headless(const fs::path& dir, const std::string& program,
                              const std::string& args, const std::string& keys,
                              const std::string& options = "") {
  static int serial = 0;
  const std::string tag = "run" + std::to_string(++serial);
  HeadlessCall call;
  call.program = program;
  call.keys = keys + "\n";
  call.script = dir / (tag + ".keys");
  call.screen = dir / (tag + ".snap");
  call.cwd = dir;
  call.out = dir / (tag + ".out");
  call.err = dir / (tag + ".err");
  call.attrs = true;
  call.words = options + " " + args;
  const HeadlessResult h = run_headless_call(call);
  RunResult r;
  r.status = h.status;
  r.out = h.out;
  r.err = h.err;
  r.snaps = to_snaps(h.snaps);
  return r;
}

inline std::string q(const std::string& s) {
  return shell_quote(s);
}

}  // namespace vxtest
