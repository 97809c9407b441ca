// Runs a program of the package headless: the key script written to a file,
// the program started through the shell with the platform options, and back
// its status, what it printed and the screen snapshots it wrote.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/snapshots.h"
#include "tests/support/temp_folder.h"

namespace vxtest {

// Quotes one argument for the shell.
inline std::string shell_quote(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

struct HeadlessCall {
  std::string program;
  std::string keys;                // the key script's text, written as it is
  std::filesystem::path script;    // where the key script goes
  std::filesystem::path screen;    // the screen file; an old one is removed first
  std::filesystem::path cwd;       // where the program runs; empty: here
  std::filesystem::path out, err;  // where its output goes; empty: nowhere
  bool attrs = false;              // --screen-attrs
  std::vector<std::string> unset_env;
  std::string words;  // the rest of the command line, as shell words
};

struct HeadlessResult {
  int status = -1;  // the exit status, -1 when it did not exit
  std::string out, err;
  std::vector<Snapshot> snaps;
};

inline HeadlessResult run_headless_call(const HeadlessCall& c) {
  write_file(c.script, c.keys);
  std::filesystem::remove(c.screen);
  std::string cmd;
  if (!c.cwd.empty()) cmd = "cd " + shell_quote(c.cwd.string()) + " && ";
  if (!c.unset_env.empty()) {
    cmd += "env";
    for (const std::string& name : c.unset_env) cmd += " -u " + name;
    cmd += " ";
  }
  cmd += shell_quote(c.program) + " --keys=" + shell_quote(c.script.string()) +
         " --screen=" + shell_quote(c.screen.string());
  if (c.attrs) cmd += " --screen-attrs";
  cmd += " " + c.words + " </dev/null";
  cmd += " >" + (c.out.empty() ? std::string("/dev/null") : shell_quote(c.out.string()));
  cmd += " 2>" + (c.err.empty() ? std::string("/dev/null") : shell_quote(c.err.string()));
  const int raw = std::system(cmd.c_str());
  HeadlessResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (!c.out.empty()) r.out = read_file(c.out);
  if (!c.err.empty()) r.err = read_file(c.err);
  r.snaps = parse_snapshots(read_file(c.screen));
  return r;
}

}  // namespace vxtest
