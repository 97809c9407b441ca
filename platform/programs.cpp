// Finding and starting programs; no shell is ever involved.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/platform_internal.h"

extern char** environ;

namespace plat {
namespace {

bool executable(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

bool ends_with_exe(const std::string& n) {
  if (n.size() < 4) return false;
  std::string tail = n.substr(n.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".exe";
}

std::string in_dir(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// NAME.exe first, then NAME; either may differ in case from the file.
std::string try_dir(const std::string& dir, const std::string& base) {
  for (const std::string& n : {base + ".exe", base}) {
    std::string p = resolve_path(in_dir(dir, n));
    if (executable(p)) return p;
  }
  return "";
}

// Where find_program looks, in its order: only the path itself when it
// names a folder.
std::vector<std::string> search_dirs(const std::string& name) {
  if (name.find('/') != std::string::npos) return {""};
  std::vector<std::string> dirs{program_dir(), current_dir()};
  if (const char* path = std::getenv("PATH")) {
    std::string p = path;
    size_t i = 0;
    while (i <= p.size()) {
      size_t j = p.find(':', i);
      if (j == std::string::npos) j = p.size();
      dirs.push_back(j > i ? p.substr(i, j - i) : ".");
      i = j + 1;
    }
  }
  return dirs;
}

int wait_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// A plain message as a command interpreter gives it; it stays until a key or
// three seconds (a headless run does not wait, the snapshot shows it).
void interpreter_message(const std::string& text) {
  auto& s = detail::state();
  std::vector<Cell> saved;
  read_rect(0, 0, kCols - 1, kRows - 1, saved);
  const int col = s.cursor_col, row = s.cursor_row;
  if (s.cursor_col != 0) console_write("\n");
  console_write(text + "\n");
  if (s.headless) {
    // One look at the script, as a person gets a moment to read it: a
    // typed-ahead snapshot sees the message, a typed-ahead key dismisses it.
    if (detail::headless_key_waiting()) (void)read_key();
    return;
  }
  detail::terminal_paint(true);
  detail::terminal_wait_key_for(3000);
  write_rect(0, 0, kCols - 1, kRows - 1, saved);
  set_cursor(col, row);
}

void cannot_run(const std::string& path, int err) {
  interpreter_message("Cannot run " + path + ": " + std::strerror(err));
}

// A file that is there under the name but that may not be run: found as
// find_program would find it, had it its run bit.
std::string unrunnable(const std::string& name) {
  std::string base = ends_with_exe(name) ? name.substr(0, name.size() - 4) : name;
  for (const std::string& d : search_dirs(name))
    for (const std::string& n : {base + ".exe", base}) {
      std::string p = resolve_path(in_dir(d, n));
      struct stat st;
      if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return p;
    }
  return "";
}

// While a child runs, SIGTERM and SIGHUP are for it too: passed on, and the
// caller ends only once the child has gone and the terminal is restored.
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_passed_on = 0;

void pass_on(int sig) {
  g_passed_on = sig;
  if (g_child > 0) ::kill(static_cast<pid_t>(g_child), sig);
}

// What the child writes on stderr, read until it closes it. Only the start
// is kept: the caller shows a line or two of it.
void collect(int fd, std::string& out) {
  constexpr size_t kKeep = 64 * 1024;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    size_t room = kKeep - std::min(kKeep, out.size());
    out.append(buf, std::min(room, static_cast<size_t>(n)));
  }
  ::close(fd);
}

int spawn(const std::string& path, const std::vector<std::string>& args, bool platform_child,
          std::string* err_text) {
  auto& s = detail::state();
  std::vector<std::string> all{path};
  all.insert(all.end(), args.begin(), args.end());
  if (platform_child && s.headless) {
    const auto& o = s.opt;
    all.push_back("--keys=" + (o.child_keys.empty() ? std::string("/dev/null") : o.child_keys));
    if (!o.screen.empty()) all.push_back("--screen=" + o.screen);
    if (o.screen_attrs) all.push_back("--screen-attrs");
    if (o.no_mouse) all.push_back("--no-mouse");
    for (const std::string& d : o.drives) all.push_back("--drive=" + d);
  }
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  // As system() does: Ctrl+C while the child runs ends the child, not us.
  struct sigaction ignore, old_int, old_quit;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  // With err_text the child's stderr goes into a pipe, not onto the terminal
  // behind the program's screen.
  int pipe_fd[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (err_text) {
    err_text->clear();
    if (::pipe2(pipe_fd, O_CLOEXEC) == 0)
      posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], STDERR_FILENO);
    else
      pipe_fd[0] = pipe_fd[1] = -1;
  }

  struct sigaction forward, old_term, old_hup;
  std::memset(&forward, 0, sizeof forward);
  forward.sa_handler = pass_on;
  sigemptyset(&forward.sa_mask);
  g_child = 0;
  g_passed_on = 0;

  if (!s.headless) detail::terminal_suspend();
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  sigaction(SIGTERM, &forward, &old_term);
  sigaction(SIGHUP, &forward, &old_hup);
  pid_t pid;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  if (rc == 0) {
    g_child = pid;
    // A signal that came before the child's number was known.
    if (g_passed_on) ::kill(pid, g_passed_on);
  }
  if (pipe_fd[1] >= 0) ::close(pipe_fd[1]);
  if (pipe_fd[0] >= 0) {
    if (rc == 0)
      collect(pipe_fd[0], *err_text);
    else
      ::close(pipe_fd[0]);
  }
  int status = rc == 0 ? wait_child(pid) : -1;
  g_child = 0;
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
  sigaction(SIGHUP, &old_hup, nullptr);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (g_passed_on) detail::end_by_signal(g_passed_on);
  // The child had the mouse: a release it took must not leave a button
  // down here.
  s.buttons = 0;
  if (!s.headless) detail::terminal_resume();
  if (rc != 0) cannot_run(path, rc);
  return status;
}

int run(const std::string& name, const std::vector<std::string>& args, bool platform_child,
        std::string* err_text) {
  if (err_text) err_text->clear();
  std::string path = find_program(name);
  if (path.empty()) {
    std::string there = unrunnable(name);
    if (there.empty())
      interpreter_message("Bad command or file name");
    else
      cannot_run(there, EACCES);
    return -1;
  }
  return spawn(path, args, platform_child, err_text);
}

}  // namespace

std::string program_dir() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return current_dir();
  std::string p(buf, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  return slash == 0 ? "/" : p.substr(0, slash);
}

std::string find_program(const std::string& name) {
  if (name.empty()) return "";
  std::string base = ends_with_exe(name) ? name.substr(0, name.size() - 4) : name;
  for (const std::string& d : search_dirs(name)) {
    std::string found = try_dir(d, base);
    if (!found.empty()) return found;
  }
  return "";
}

int run_program(const std::string& name, const std::vector<std::string>& args) {
  return run(name, args, true, nullptr);
}

int run_command(const std::string& name, const std::vector<std::string>& args) {
  return run(name, args, false, nullptr);
}

int run_command(const std::string& name, const std::vector<std::string>& args,
                std::string* err_text) {
  return run(name, args, false, err_text);
}

}  // namespace plat
