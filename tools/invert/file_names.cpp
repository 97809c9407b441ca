/*
 * Works on file names as plain strings: one function swaps the extension, the other finds an
 * existing file whose name differs only in case.
 */
#include <strings.h>

#include <algorithm>
#include <filesystem>

#include "tools/invert/alignment.h"

namespace invert {
namespace fs = std::filesystem;

std::string replace_extension(const std::string& path, const std::string& ext) {
  size_t slash = path.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  // A dot in a folder name is no extension: "a.b/seq" becomes "a.b/seq.POS", while "a.b/seq.fas"
  // becomes "a.b/seq.POS" by the line below.
  if (dot == std::string::npos || dot < start) return path + "." + ext;
  return path.substr(0, dot + 1) + ext;
}

std::string find_ignoring_case(const std::string& path) {
  std::error_code ec;
  // The exact spelling wins, so the folder is searched only when it fails.
  if (fs::exists(fs::path(path), ec)) return path;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return path;
  std::vector<std::string> found;
  // An unreadable folder ends the loop through ec, and the path then comes back unchanged.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (strcasecmp(entry.c_str(), name.c_str()) == 0) found.push_back(entry);
  }
  if (found.empty()) return path;
  // Several spellings: take the same one every time.
  std::sort(found.begin(), found.end());
  return (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + found.front();
}

}  // namespace invert
