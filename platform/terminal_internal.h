// The terminal back end's state, shared by its files (painting, input, the
// timer painter, signals); nothing outside them includes this.
#pragma once

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <deque>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/platform.h"

namespace plat::detail {

constexpr long kPaintEveryMs = 50;
constexpr const char* kMotionOn = "\033[?1003h";
constexpr const char* kMotionOff = "\033[?1003l";
constexpr const char* kSgrOn = "\033[?1006h";
constexpr const char* kSgrOff = "\033[?1006l";

struct Pending {
  Event event;
  uint8_t flags = 0;
};

struct Terminal {
  bool active = false;
  SCREEN* screen = nullptr;
  std::FILE* out = nullptr;
  bool colour = false;
  bool sixteen = false;  // 16 foreground colours; else bright by A_BOLD
  bool blink = false;
  bool mouse = false;
  bool mouse_sgr = false;  // the entry names SGR (1006) reports
  bool too_small = false;
  bool suspended = false;
  Cell shadow[kRows * kCols];  // what stdscr holds
  bool shadow_valid = false;
  int shown_col = -1, shown_row = -1, shown_cursor = -1;
  bool dirty = true;
  std::atomic<long> last_paint{-1000};
  long last_check = -1000;
  std::deque<Pending> queue;
  std::vector<ModKey> mod_keys;  // codes ncurses gives modified keys
  uint8_t buttons = 0;
};

extern Terminal term;

// Every entry into ncurses holds this, so that the paint from the timer
// signal never cuts into ncurses' own output.
extern volatile sig_atomic_t g_in_curses;
struct CursesGuard {
  CursesGuard() { g_in_curses = g_in_curses + 1; }
  ~CursesGuard() { g_in_curses = g_in_curses - 1; }
};
// Set once the terminal is the shell's again: nothing may paint after it.
extern volatile sig_atomic_t g_restored;

inline long now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// terminal_backend.cpp: painting through ncurses.
short curses_colour(int pc);
void paint_now();
void repaint_all();
bool large_enough();
void show_enlarge_request();

// terminal_input.cpp: what the terminal sends, into the queue.
bool read_input(bool block);  // false when nothing came
void drop_non_keys();
// Waits until the terminal is at least 80 x 25 again.
void wait_until_large_enough();

// terminal_modified_keys.cpp
void build_modified_keys();

// terminal_timer_paint.cpp: painting from a timer signal, outside ncurses.
void timer_paint_setup();
void timer_paint_arm(long ms);
void timer_paint_disarm();
// The rows painted behind ncurses' back since the last call (bit per row).
int timer_paint_take_rows();
// What ncurses has just put on the terminal.
void timer_paint_shown(const Cell* cells);

// terminal_signals.cpp
void install_signal_handlers();
void restore_terminal();

}  // namespace plat::detail
