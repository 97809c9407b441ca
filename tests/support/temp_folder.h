// A private folder per test under the system's temporary folder, removed
// with everything in it at the end, and whole files written and read.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace vxtest {

namespace fs = std::filesystem;

// The whole file; "" when it cannot be read.
inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes text as the whole file, making the folders it needs.
inline void write_file(const fs::path& p, const std::string& text) {
  std::error_code ec;
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::ofstream(p, std::ios::binary) << text;
}

namespace detail {

// The folders this process made and has not removed. A test that ends its
// process by exit() (a death test's child) runs no destructors of the
// stack, but this one's; a forked child leaves its parent's folders alone.
struct MadeFolders {
  std::mutex lock;
  std::vector<std::pair<pid_t, fs::path>> made;
  ~MadeFolders() {
    std::error_code ec;
    for (const auto& [pid, path] : made)
      if (pid == getpid()) fs::remove_all(path, ec);
  }
};

inline MadeFolders& made_folders() {
  static MadeFolders folders;
  return folders;
}

}  // namespace detail

struct TempFolder {
  fs::path path;

  // prefix names the folder, so a leftover says which tests made it; base is
  // where it goes (the system's temporary folder when empty).
  explicit TempFolder(const std::string& prefix = "vx-test", const fs::path& base = {}) {
    const fs::path under = base.empty() ? fs::temp_directory_path() : base;
    std::string tmpl = (under / (prefix + "-XXXXXX")).string();
    // Without its folder no test can mean anything: stop at once.
    if (!mkdtemp(tmpl.data())) std::abort();
    path = tmpl;
    auto& f = detail::made_folders();
    std::lock_guard<std::mutex> hold(f.lock);
    f.made.emplace_back(getpid(), path);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
    auto& f = detail::made_folders();
    std::lock_guard<std::mutex> hold(f.lock);
    for (auto it = f.made.begin(); it != f.made.end(); ++it)
      if (it->second == path) {
        f.made.erase(it);
        break;
      }
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  fs::path operator/(const std::string& name) const { return path / name; }
  std::string str() const { return path.string(); }
  // Writes bytes to name in the folder and gives its path.
  std::string file(const std::string& name, const std::string& bytes = "") const {
    const fs::path p = path / name;
    write_file(p, bytes);
    return p.string();
  }
};

}  // namespace vxtest
