// Restoring the terminal on every way out: the end of the program and the
// signals that end it.
#include <signal.h>

#include <cstdio>
#include <cstring>

#include "platform/platform_internal.h"
#include "platform/terminal_caps.h"
#include "platform/terminal_internal.h"

namespace plat::detail {

namespace {

struct sigaction g_old[NSIG];
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void put_cursor_below() {
  // Below whatever the program left, or at its cursor when that is lower.
  const Cell* cells = screen();
  int last = -1;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      if (cells[r * kCols + c].ch != ' ' && cells[r * kCols + c].ch != 0) last = r;
  int row = last + 1;
  if (state().cursor_row > row && state().cursor_start < 0x20) row = state().cursor_row;
  int lines = LINES;
  char buf[40];
  if (row < lines)
    std::snprintf(buf, sizeof buf, "\033[%d;1H", row + 1);
  else
    std::snprintf(buf, sizeof buf, "\033[%d;1H\n", lines);
  std::fputs(buf, term.out);
  std::fflush(term.out);
}

void on_signal(int sig) {
  restore_terminal();
  sigaction(sig, &g_old[sig], nullptr);
  raise(sig);
}

}  // namespace

void restore_terminal() {
  CursesGuard guard;
  if (!term.active || g_restored) return;
  g_restored = 1;
  timer_paint_disarm();
  if (term.mouse) {
    send_raw(kMotionOff);
    send_raw(kSgrOff);
    std::fflush(term.out);  // before ncurses' own output of endwin
  }
  curs_set(1);
  endwin();
  put_cursor_below();
}

void install_signal_handlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) sigaction(sig, &sa, &g_old[sig]);
}

}  // namespace plat::detail
