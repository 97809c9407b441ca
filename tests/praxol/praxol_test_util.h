// Helpers of the praxol tests: reading fixtures, a private temp folder, and
// the code page 437 characters of the drawing as UTF-8.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "praxol/phylogram.h"
#include "tests/support/headless_run.h"
#include "tests/support/temp_folder.h"

namespace praxol_test {

namespace fs = std::filesystem;

using vxtest::read_file;
using vxtest::write_file;

struct TempDir : vxtest::TempFolder {
  TempDir() : vxtest::TempFolder("praxol") {}
};

inline std::string utf8(const std::string& cp437) {
  std::string out;
  for (unsigned char c : cp437) {
    switch (c) {
      case 0xC4:
        out += "─";
        break;
      case 0xCD:
        out += "═";
        break;
      case 0xB3:
        out += "│";
        break;
      case 0xDA:
        out += "┌";
        break;
      case 0xC0:
        out += "└";
        break;
      case 0xC3:
        out += "├";
        break;
      case 0xB4:
        out += "┤";
        break;
      case 0xD8:
        out += "╪";
        break;
      case 0xFA:
        out += "·";
        break;
      case 0xF1:
        out += "±";
        break;
      default:
        out += static_cast<char>(c);
    }
  }
  return out;
}

inline std::string page_row(const praxol::Phylogram& pg, int row) {
  return utf8(pg.row_text(row));
}

}  // namespace praxol_test

namespace praxol_test {

// One snapshot: its label and 25 rows of UTF-8 text.
struct Snap {
  std::string label;
  std::vector<std::string> rows;
};

struct RunResult {
  int status = -1;
  std::vector<Snap> snaps;
  const Snap* find(const std::string& label) const {
    for (const Snap& s : snaps)
      if (s.label == label) return &s;
    return nullptr;
  }
};

// Runs `program` headless in `data` on `keys`; the script and the screen
// file stay in `work`, so the data folder holds only what the program wrote.
inline RunResult run_headless(const fs::path& work, const fs::path& data,
                              const std::string& program, const std::string& keys,
                              const std::string& options = "") {
  static int serial = 0;
  const std::string tag = "run" + std::to_string(++serial);
  vxtest::HeadlessCall call;
  call.program = program;
  call.keys = keys + "\n";
  call.script = work / (tag + ".keys");
  call.screen = work / (tag + ".snap");
  call.cwd = data;
  call.words = options;
  RunResult r;
  const vxtest::HeadlessResult h = vxtest::run_headless_call(call);
  r.status = h.status;
  for (const vxtest::Snapshot& p : h.snaps) r.snaps.push_back({p.label, p.rows});
  return r;
}

}  // namespace praxol_test
