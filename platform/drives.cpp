// The table of lettered drives, each with a root and a current directory.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace plat {
namespace {

struct Drive {
  bool exists = false;
  std::string root;
  std::string dir;
};

// Indexed by letter, A: being 0, so the starting value 2 of g_current is C:.
Drive g_drives[26];
int g_current = 2;

std::string cwd() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return "/";
  return buf;
}

// realpath also follows links, which lets inside compare paths as plain text. A path that does not
// exist yet keeps its spelling, put behind the working directory when relative.
std::string absolute(const std::string& p) {
  char buf[PATH_MAX];
  if (::realpath(p.c_str(), buf)) return buf;
  if (!p.empty() && p[0] == '/') return p;
  return cwd() + "/" + p;
}

bool is_dir(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The character after the root must be a slash, so /data2 is not inside /data. The root "/" needs
// its own case because it already ends in that slash.
bool inside(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

bool valid(int d) {
  return d >= 0 && d < 26;
}

bool g_started = false;
void ensure() {
  if (!g_started) detail::drives_start();
}

}  // namespace

namespace detail {

// C: starts as the whole file system, and the options then replace table entries, the last one
// winning for a repeated letter. "d:/data/" fills entry 3 with root /data.
void drives_start() {
  g_started = true;
  for (Drive& d : g_drives) d = Drive{};
  g_drives[2] = Drive{true, "/", cwd()};
  g_current = 2;
  for (const std::string& given : state().opt.drives) {
    if (given.size() < 3 || given[1] != ':' ||
        !std::isalpha(static_cast<unsigned char>(given[0]))) {
      std::fprintf(stderr, "ignoring --drive=%s (wanted X:DIR)\n", given.c_str());
      continue;
    }
    int d = std::toupper(static_cast<unsigned char>(given[0])) - 'A';
    std::string root = absolute(given.substr(2));
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    g_drives[d] = Drive{true, root, root};
  }
  // A C: moved elsewhere starts in its root unless we already stand in it.
  Drive& c = g_drives[2];
  std::string here = cwd();
  if (inside(here, c.root)) {
    c.dir = here;
  } else {
    c.dir = c.root;
    if (::chdir(c.root.c_str()) != 0) {
      // Nothing to fall back to: the drive then simply is not ready.
    }
  }
}

}  // namespace detail

std::string current_dir() {
  return cwd();
}

bool change_dir(const std::string& path) {
  ensure();
  if (path.empty()) return false;
  std::string target = absolute(resolve_path(path));
  if (!is_dir(target)) return false;
  Drive& d = g_drives[g_current];
  // Keeps the current drive's directory at or below its root, so ".." cannot climb out. The test
  // comes before chdir, so a refusal leaves the process where it was.
  if (d.exists && !inside(target, d.root)) return false;
  if (::chdir(target.c_str()) != 0) return false;
  d.dir = cwd();
  return true;
}

int current_drive() {
  ensure();
  return g_current;
}

bool set_drive(int drive) {
  ensure();
  if (!drive_exists(drive) || !drive_ready(drive)) return false;
  Drive& d = g_drives[drive];
  // The remembered directory may have been removed since the last visit; the drive's root then
  // takes its place. g_current changes only after chdir has worked.
  if (!is_dir(d.dir)) d.dir = d.root;
  if (::chdir(d.dir.c_str()) != 0) return false;
  g_current = drive;
  return true;
}

bool drive_exists(int drive) {
  ensure();
  return valid(drive) && g_drives[drive].exists;
}
bool drive_is_floppy(int drive) {
  return drive == 0 || drive == 1;
}
namespace {
// Passing -2 to fake_free_bytes brings the system's answer back.
long long g_fake_free = -2;  // -2: ask the system
}
void fake_free_bytes(long long bytes) {
  g_fake_free = bytes;
}
long long free_bytes(const std::string& path) {
  if (g_fake_free != -2) return g_fake_free;
  std::string dir = resolve_path(path);
  struct stat st;
  // The path may name a file, even one not yet created, so the directory holding it is measured:
  // /a/b.txt asks about /a, /b about / and a bare name about the working directory.
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    const std::size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
  }
  struct statvfs fs;
  if (::statvfs(dir.c_str(), &fs) != 0) return -1;
  // Both factors are widened first so that the product is not cut to a narrower type. f_bavail
  // counts the blocks open to unprivileged users, in units of f_frsize.
  return static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
}

bool drive_ready(int drive) {
  return drive_exists(drive) && is_dir(g_drives[drive].root);
}
std::string drive_root(int drive) {
  return drive_exists(drive) ? g_drives[drive].root : "";
}
std::string drive_dir(int drive) {
  return drive_exists(drive) ? g_drives[drive].dir : "";
}

int drive_of_path(const std::string& path) {
  ensure();
  std::string p = absolute(path);
  int best = -1;
  size_t best_len = 0;
  for (int d = 0; d < 26; ++d) {
    const Drive& dr = g_drives[d];
    if (!dr.exists || !inside(p, dr.root)) continue;
    // The longest root wins: with C: at / and D: at /data, the path /data/x gives 3. For equal
    // roots the lower letter stays, and -1 means that no root holds the path.
    if (best < 0 || dr.root.size() > best_len) {
      best = d;
      best_len = dr.root.size();
    }
  }
  return best;
}

}  // namespace plat
