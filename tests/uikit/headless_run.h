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

inline std::vector<Snap> parse_snaps(const std::string& text) {
  std::vector<Snap> snaps;
  for (const Snapshot& p : parse_snapshots(text)) {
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
  const fs::path script = dir / (tag + ".keys"), screen = dir / (tag + ".snap"),
                 out = dir / (tag + ".out"), err = dir / (tag + ".err");
  write_file(script, keys + "\n");
  const std::string cmd = "cd '" + dir.string() + "' && '" + program + "' --keys='" +
                          script.string() + "' --screen='" + screen.string() + "' --screen-attrs " +
                          options + " " + args + " </dev/null >'" + out.string() + "' 2>'" +
                          err.string() + "'";
  const int raw = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_file(out);
  r.err = read_file(err);
  r.snaps = parse_snaps(read_file(screen));
  return r;
}

// Quotes one argument for the shell.
inline std::string q(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

}  // namespace vxtest
