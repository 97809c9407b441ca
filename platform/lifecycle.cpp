// Start-up options, the choice of back end, and every way out.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "platform/snapshot.h"
#include "platform/thread_pool.h"

namespace plat {

namespace {

// True means the argument belongs to this layer, and init removes it. A repeated text option keeps
// its last value, whereas each --drive= adds an entry.
bool take_option(const char* arg, detail::Options& o) {
  auto value = [&](const char* name, std::string& out) {
    size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0) return false;
    out = arg + n;
    return true;
  };
  std::string v;
  if (value("--keys=", o.keys)) {
    // Kept apart from the text, so an empty --keys= still selects a headless run.
    o.keys_given = true;
    return true;
  }
  if (value("--screen=", o.screen)) return true;
  if (value("--child-keys=", o.child_keys)) return true;
  if (value("--drive=", v)) {
    o.drives.push_back(v);
    return true;
  }
  if (std::strcmp(arg, "--screen-attrs") == 0) {
    o.screen_attrs = true;
    return true;
  }
  if (std::strcmp(arg, "--no-mouse") == 0) {
    o.no_mouse = true;
    return true;
  }
  return false;
}

// The picker changes the current folder: a relative script or screen file
// named at start must stay the one beside the starting folder.
void anchor(std::string& path) {
  if (path.empty() || path == "-" || path[0] == '/') return;
  char here[4096];
  // If the folder cannot be read, the path stays relative.
  if (::getcwd(here, sizeof here)) path = std::string(here) + "/" + path;
}

// NO_COLOR set to an empty string counts as not set.
bool no_color() {
  const char* v = std::getenv("NO_COLOR");
  return v && *v;
}

// The terminal is restored first, so a message from write_snapshot about a failed write comes
// after that.
void at_exit(int status, void*) {
  static bool done = false;
  if (done) return;
  done = true;
  auto& s = detail::state();
  if (!s.headless) detail::terminal_restore();
  detail::write_snapshot("exit " + std::to_string(status));
}

// Once per process, however often a test starts the layer again.
void hook_exit() {
  static bool hooked = false;
  if (hooked) return;
  hooked = true;
  // on_exit, unlike atexit, passes the exit status, which the final snapshot's label needs.
  on_exit(at_exit, nullptr);
}

}  // namespace

namespace detail {

// Built on first use. The start functions call it before hook_exit, and exit works in reverse
// order, so at_exit still finds the state alive.
State& state() {
  static State s;
  return s;
}

// Does nothing without --screen=. A failed write is reported and the program carries on.
void write_snapshot(const std::string& label) {
  const auto& o = state().opt;
  if (o.screen.empty()) return;
  if (!append_snapshot(o.screen, label, screen(), o.screen_attrs))
    std::fprintf(stderr, "cannot write the screen file %s\n", o.screen.c_str());
}

// Lets the signal itself end the process, so the parent sees which one it was. No exit handler
// runs, hence no exit snapshot.
void end_by_signal(int sig) {
  if (!state().headless) terminal_abandon();
  std::signal(sig, SIG_DFL);
  sigset_t set;
  // A signal is normally blocked while its handler runs; without this, raise would leave it
  // pending.
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  // Reached only if the default action does not end the process; signal 15 would then give status
  // 143.
  std::_Exit(128 + sig);
}

}  // namespace detail

// Removes its own options from argv in place: prog --no-mouse a becomes prog a with argc 2. A
// second call returns before touching the arguments.
void init(int& argc, char** argv) {
  auto& s = detail::state();
  if (s.initialised) return;
  int out = 1;
  for (int i = 1; i < argc; ++i)
    if (!take_option(argv[i], s.opt)) argv[out++] = argv[i];
  for (int i = out; i < argc; ++i) argv[i] = nullptr;
  argc = out;
  anchor(s.opt.keys);
  anchor(s.opt.screen);
  anchor(s.opt.child_keys);
  ignore_file_size_signal();

  detail::drives_start();
  s.video_mode = no_color() ? 7 : 3;
  s.mouse_available = !s.opt.no_mouse;
  // Asked before the terminal check, so a scripted run works with any standard input.
  if (s.opt.keys_given) {
    s.headless = true;
    detail::headless_start();
  } else if (!isatty(STDIN_FILENO)) {
    std::fprintf(stderr,
                 "%s: standard input is not a terminal; give a key script with --keys=FILE\n",
                 argc > 0 && argv[0] ? argv[0] : "program");
    std::exit(2);
  } else {
    s.headless = false;
    detail::terminal_start();
  }
  s.initialised = true;
  hook_exit();
}

// The script is parsed before any state changes, so a bad one leaves the running script in place.
// On a layer already started, only the script is replaced and its queue begins at the head again.
bool init_script(const std::string& script_text) {
  auto& s = detail::state();
  std::vector<ScriptItem> items;
  std::string error;
  if (!parse_key_script(script_text, items, error)) return false;
  s.headless = true;
  s.script = KeyScript{std::move(items)};
  if (!s.initialised) {
    ignore_file_size_signal();
    detail::drives_start();
    s.video_mode = no_color() ? 7 : 3;
    s.initialised = true;
    hook_exit();
  }
  return true;
}

// Has no effect on a terminal run. Clearing the state also clears initialised, so the next init or
// init_script goes through a full start.
void reset_for_tests() {
  auto& s = detail::state();
  if (!s.headless) return;
  s = detail::State{};
  detail::clear_screen_cells();
  detail::drives_start();
  // The workers joined: a test that forks gets a child without them.
  set_thread_count(0);
}

// Goes through std::exit, so at_exit runs; end_by_signal does not take this way.
void exit_program(int status) {
  std::exit(status);
}

// A new thread inherits the signal mask of its creator, so threads created in start keep SIGALRM
// blocked and the timer's signal goes to others. The old mask is put back, also after an
// exception, so a caller that had the signal blocked keeps it so.
void without_timer_signal(const std::function<void()>& start) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGALRM);  // ITIMER_REAL, the terminal painter's timer
  pthread_sigmask(SIG_BLOCK, &block, &old);
  try {
    start();
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

bool headless() {
  return detail::state().headless;
}

std::time_t now() {
  return std::time(nullptr);
}

}  // namespace plat
