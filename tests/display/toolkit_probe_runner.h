// Runs display_toolkit_probe headless on a key script and reads back what it
// wrote and the screen snapshots it left.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/headless_run.h"
#include "tests/support/temp_folder.h"

namespace toolkit_test {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
  return vxtest::read_file(p);
}

inline void WriteFile(const fs::path& p, const std::string& text) {
  vxtest::write_file(p, text);
}

struct TempDir : vxtest::TempFolder {
  TempDir() : vxtest::TempFolder("gtk-test") {}
};

struct Snap {
  std::string label;
  std::vector<std::string> rows;   // 25 rows, UTF-8
  std::vector<std::string> attrs;  // with --screen-attrs: 25 rows of 160 hex digits

  int Attr(int col, int row) const {
    return std::stoi(attrs.at(static_cast<size_t>(row)).substr(static_cast<size_t>(col) * 2, 2),
                     nullptr, 16);
  }
};

struct ProbeRun {
  int status = -1;
  std::vector<std::string> out;  // lines the probe wrote
  std::vector<Snap> snaps;

  // The line of `out` that starts with prefix, or "".
  std::string Line(const std::string& prefix) const {
    for (const std::string& l : out)
      if (l.rfind(prefix, 0) == 0) return l;
    return "";
  }
  const Snap* Find(const std::string& label) const {
    for (const Snap& s : snaps)
      if (s.label == label) return &s;
    return nullptr;
  }
};

inline std::string Quote(const std::string& s) {
  return vxtest::shell_quote(s);
}

// platformOptions: extra "--drive=..." options; args: mode and its arguments.
inline ProbeRun RunProbe(const fs::path& dir, const std::string& script,
                         const std::vector<std::string>& args,
                         const std::vector<std::string>& platformOptions = {}) {
  const fs::path out = dir / "out.txt";
  fs::remove(out);
  vxtest::HeadlessCall call;
  call.program = std::string(VX_BIN) + "/display_toolkit_probe";
  call.keys = script;
  call.script = dir / "keys.txt";
  call.screen = dir / "screen.txt";
  // The probe must see a colour screen whatever the caller's NO_COLOR says.
  call.unset_env = {"NO_COLOR"};
  for (const std::string& o : platformOptions) call.words += Quote(o) + " ";
  call.words += Quote(out.string());
  for (const std::string& a : args) call.words += " " + Quote(a);
  const vxtest::HeadlessResult h = vxtest::run_headless_call(call);
  ProbeRun run;
  run.status = h.status;
  std::istringstream lines(ReadFile(out));
  for (std::string l; std::getline(lines, l);) run.out.push_back(l);
  for (const vxtest::Snapshot& p : h.snaps) run.snaps.push_back({p.label, p.rows, p.attrs});
  return run;
}

// Columns of a UTF-8 snapshot row: counts code points, not bytes.
inline std::string Columns(const std::string& row, size_t from, size_t count) {
  std::string result;
  size_t col = 0;
  for (size_t i = 0; i < row.size();) {
    size_t len = 1;
    const auto b = static_cast<unsigned char>(row[i]);
    if (b >= 0xF0)
      len = 4;
    else if (b >= 0xE0)
      len = 3;
    else if (b >= 0xC0)
      len = 2;
    if (col >= from && col < from + count) result += row.substr(i, len);
    ++col;
    i += len;
  }
  return result;
}

}  // namespace toolkit_test
