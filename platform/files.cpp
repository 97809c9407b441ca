// Files as the Parts see them: DOS wildcards and names that ignore case.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace plat {
namespace {

char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// '?' may match nothing where the name's part ends, as in DOS: "PRIM????.TRE"
// also finds "PRIM12.TRE".
bool rest_of_part_optional(const std::string& p, size_t pi) {
  for (; pi < p.size() && p[pi] != '.'; ++pi)
    if (p[pi] != '?' && p[pi] != '*') return false;
  return true;
}

bool glob(const std::string& p, size_t pi, const std::string& n, size_t ni) {
  while (pi < p.size()) {
    char c = p[pi];
    if (c == '*') {
      while (pi < p.size() && p[pi] == '*') ++pi;
      if (pi == p.size()) return true;
      for (size_t k = ni; k <= n.size(); ++k)
        if (glob(p, pi, n, k)) return true;
      return false;
    }
    if (c == '?') {
      if ((ni == n.size() || n[ni] == '.') && rest_of_part_optional(p, pi)) {
        ++pi;
        continue;
      }
      if (ni == n.size()) return false;
      ++pi;
      ++ni;
      continue;
    }
    if (ni == n.size() || lower(c) != lower(n[ni])) return false;
    ++pi;
    ++ni;
  }
  return ni == n.size();
}

bool is_dir_path(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// The entry of dir whose name equals name but for case; exact wins.
bool find_in_dir(const std::string& dir, const std::string& name, std::string& found) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  std::vector<std::string> hits;
  while (dirent* e = ::readdir(d))
    if (same_ignoring_case(e->d_name, name)) hits.push_back(e->d_name);
  ::closedir(d);
  if (hits.empty()) return false;
  std::sort(hits.begin(), hits.end());
  found = hits.front();
  return true;
}

}  // namespace

bool wildcard_match(const std::string& pattern, const std::string& name) {
  if (pattern.empty()) return false;
  if (pattern == "*.*" || pattern == "*") return true;
  // "X." asks for names without an extension.
  if (pattern.size() > 1 && pattern.back() == '.' && pattern != "..") {
    if (name.find('.') != std::string::npos) return false;
    return glob(pattern.substr(0, pattern.size() - 1), 0, name, 0);
  }
  if (glob(pattern, 0, name, 0)) return true;
  // "X.*" and "X.???" also find the bare name X: an extension of wildcards
  // may be empty.
  size_t dot = pattern.rfind('.');
  if (dot == std::string::npos || dot == 0 || name.find('.') != std::string::npos) return false;
  if (pattern.find_first_not_of("?*", dot + 1) != std::string::npos) return false;
  return glob(pattern.substr(0, dot), 0, name, 0);
}

std::vector<DirEntry> list_dir(const std::string& dir, const std::string& pattern) {
  std::vector<DirEntry> out;
  std::string base = resolve_path(dir.empty() ? "." : dir);
  DIR* d = ::opendir(base.c_str());
  if (!d) return out;
  // The root of the current drive has no way up.
  char real[PATH_MAX];
  bool at_root = false;
  if (::realpath(base.c_str(), real))
    at_root = std::string(real) == "/" || drive_root(current_drive()) == real;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == ".") continue;
    if (name == ".." ? at_root : name[0] == '.') continue;
    if (!wildcard_match(pattern, name)) continue;
    DirEntry entry;
    entry.name = name;
    struct stat st;
    std::string full = base + (base.back() == '/' ? "" : "/") + name;
    if (::stat(full.c_str(), &st) == 0) {
      // A FIFO or a device is no data file; a dangling link stays, so that
      // choosing it tells the user it cannot be opened.
      if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
      entry.is_dir = S_ISDIR(st.st_mode);
      entry.size = static_cast<uint64_t>(st.st_size);
      entry.mtime = st.st_mtime;
    }
    out.push_back(entry);
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

std::string resolve_path(const std::string& path) {
  if (path.empty() || exists(path)) return path;
  const bool absolute = path[0] == '/';
  std::string result = absolute ? "/" : "";
  size_t i = absolute ? 1 : 0;
  bool lost = false;  // a component that does not exist: the rest stays as given
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (!part.empty()) {
      std::string dir = result.empty() ? "." : result;
      std::string candidate = result + part;
      std::string found;
      if (!lost && part != "." && part != ".." && !exists(candidate)) {
        if (find_in_dir(dir, part, found))
          candidate = result + found;
        else
          lost = true;
      }
      result = candidate;
      if (j < path.size()) result += '/';
    } else if (j < path.size() && !result.empty() && result.back() != '/') {
      result += '/';
    }
    i = j + 1;
  }
  return result;
}

std::FILE* open_file(const std::string& path, const char* mode) {
  const std::string real = resolve_path(path);
  if (mode[0] != 'r' || std::strchr(mode, '+')) return std::fopen(real.c_str(), mode);
  // Data come only from regular files: opening a FIFO or a device would wait
  // for a writer forever or read without end.
  int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) ::close(fd);
  return f;
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(resolve_path(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool remove_file(const std::string& path) {
  std::string real = resolve_path(path);
  if (is_dir_path(real)) return false;
  return ::unlink(real.c_str()) == 0;
}

int delete_pattern(const std::string& path_pattern) {
  size_t slash = path_pattern.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path_pattern.substr(0, slash + 1);
  std::string pattern = slash == std::string::npos ? path_pattern : path_pattern.substr(slash + 1);
  std::string base = resolve_path(dir);
  int count = 0;
  for (const DirEntry& e : list_dir(base, pattern)) {
    if (e.is_dir) continue;
    std::string full = base + (base.back() == '/' ? "" : "/") + e.name;
    if (::unlink(full.c_str()) == 0) ++count;
  }
  return count;
}

}  // namespace plat
