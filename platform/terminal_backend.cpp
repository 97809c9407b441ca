// The real terminal through ncursesw: start-up, the colours, painting the
// cell array and the entry points the rest of the layer calls. Input, the
// timer painter and the signals live in the other terminal_*.cpp files.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437_table.h"
#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "platform/terminal_caps.h"
#include "platform/terminal_internal.h"

namespace plat::detail {

Terminal term;
volatile sig_atomic_t g_in_curses = 0;
volatile sig_atomic_t g_restored = 0;

namespace {

constexpr long kKeyCheckEveryMs = 3;

// PC colour numbers (blue first) to the ANSI order of curses (red first).
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

short curses_colour(int pc) {
  return static_cast<short>(kPcToCurses[pc & 7] + (pc & 8));
}

namespace {

void setup_colours() {
  const char* nc = std::getenv("NO_COLOR");
  bool no_colour = nc && *nc;
  if (!has_colors() || no_colour) return;
  start_color();
  if (COLORS < 8) return;
  term.colour = true;
  term.sixteen = COLORS >= 16 && COLOR_PAIRS >= 129;
  const int fgs = term.sixteen ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < fgs; ++fg) {
      int pair = 1 + bg * fgs + fg;
      if (pair >= COLOR_PAIRS) continue;
      short f = curses_colour(fg);
      init_pair(static_cast<short>(pair), f, kPcToCurses[bg]);
    }
}

void cell_style(uint8_t a, attr_t& attrs, short& pair) {
  attrs = A_NORMAL;
  pair = 0;
  int fg = a & 0x0F, bg = (a >> 4) & 7;
  bool blink = a & 0x80;
  if (blink && !term.blink) {
    fg |= 8;  // no blinking here: shown bright instead
    blink = false;
  }
  if (blink) attrs |= A_BLINK;
  if (!term.colour) {
    // Monochrome: reverse video for a lit background, bold for intensity.
    if (bg != 0) attrs |= A_REVERSE;
    if (fg & 8) attrs |= A_BOLD;
    if ((fg & 7) == 1) attrs |= A_UNDERLINE;
    return;
  }
  int fgs = term.sixteen ? 16 : 8;
  if (!term.sixteen && (fg & 8)) attrs |= A_BOLD;
  int p = 1 + bg * fgs + (fg & (fgs - 1));
  pair = static_cast<short>(p < COLOR_PAIRS ? p : 0);
}

int cursor_visibility() {
  const auto& s = state();
  if (s.cursor_start >= 0x20) return 0;
  return s.cursor_start == 0 ? 2 : 1;
}

}  // namespace

void show_enlarge_request() {
  CursesGuard guard;
  int rows, cols;
  getmaxyx(stdscr, rows, cols);
  erase();
  char msg[120];
  std::snprintf(msg, sizeof msg, "Please enlarge the terminal to 80 x 25 (now %d x %d).", cols,
                rows);
  mvaddnstr(0, 0, msg, cols);
  refresh();
}

bool large_enough() {
  int rows, cols;
  getmaxyx(stdscr, rows, cols);
  return rows >= kRows && cols >= kCols;
}

void paint_now() {
  if (!term.active || term.too_small) return;
  CursesGuard guard;
  const Cell* cells = screen();
  bool changed = false;
  for (int i = 0; i < kRows * kCols; ++i) {
    const Cell& c = cells[i];
    if (term.shadow_valid && c.ch == term.shadow[i].ch && c.attr == term.shadow[i].attr) continue;
    term.shadow[i] = c;
    attr_t attrs;
    short pair;
    cell_style(c.attr, attrs, pair);
    wchar_t w[2] = {static_cast<wchar_t>(cp437_to_unicode(c.ch)), 0};
    cchar_t cc;
    setcchar(&cc, w, attrs, pair, nullptr);
    mvadd_wch(i / kCols, i % kCols, &cc);
    changed = true;
  }
  term.shadow_valid = true;
  if (const int rows = timer_paint_take_rows()) {
    for (int r = 0; r < kRows; ++r)
      if (rows & (1 << r)) wredrawln(stdscr, r, 1);
    changed = true;
  }
  const auto& s = state();
  int vis = cursor_visibility();
  if (vis != term.shown_cursor) {
    curs_set(vis);
    term.shown_cursor = vis;
    changed = true;
  }
  if (changed || s.cursor_col != term.shown_col || s.cursor_row != term.shown_row) {
    move(s.cursor_row, s.cursor_col);
    term.shown_col = s.cursor_col;
    term.shown_row = s.cursor_row;
    refresh();
  }
  timer_paint_shown(term.shadow);
  term.dirty = false;
  term.last_paint = now_ms();
}

void repaint_all() {
  CursesGuard guard;
  clearok(curscr, TRUE);
  term.shadow_valid = false;
  term.shown_cursor = -1;
  erase();
  paint_now();
}

namespace {

// The report form is switched explicitly to the one ncurses decodes for
// this entry: its own mouse string need not name it (and a form left on by
// an earlier program must go).
void mouse_on(bool on) {
  CursesGuard guard;
  if (on) {
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    mouseinterval(0);
    send_raw(term.mouse_sgr ? kSgrOn : kSgrOff);
    send_raw(kMotionOn);
  } else {
    send_raw(kMotionOff);
    send_raw(kSgrOff);
    std::fflush(term.out);
    mousemask(0, nullptr);
  }
  std::fflush(term.out);
}

}  // namespace

void terminal_start() {
  CursesGuard guard;
  auto& s = state();
  // Only the character set: numbers in reports keep their '.' whatever the
  // user's locale.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    // The box characters need UTF-8; the terminals of today all take it.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
  }
  term.out = isatty(STDOUT_FILENO) ? stdout : std::fopen("/dev/tty", "w");
  if (!term.out) term.out = stdout;
  install_signal_handlers();
  set_escdelay(25);
  term.screen = newterm(nullptr, term.out, stdin);
  if (!term.screen) {
    std::fprintf(stderr, "cannot use this terminal (TERM=%s)\n",
                 std::getenv("TERM") ? std::getenv("TERM") : "");
    std::exit(2);
  }
  set_term(term.screen);
  term.active = true;
  drop_alternate_screen();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  // raw() keeps Ctrl+C from the program; let it end the program (restoring
  // the terminal on the way), as every terminal user expects.
  termios tio;
  if (tcgetattr(STDIN_FILENO, &tio) == 0) {
    tio.c_lflag |= ISIG;
    tcsetattr(STDIN_FILENO, TCSANOW, &tio);
  }
  def_prog_mode();
  setup_colours();
  term.blink = terminal_can_blink();
  s.video_mode = term.colour ? 3 : 7;
  build_modified_keys();
  timer_paint_setup();
  if (s.mouse_available) {
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    term.mouse = has_mouse() != FALSE;
    term.mouse_sgr = mouse_protocol_sgr();
    if (term.mouse)
      mouse_on(true);
    else
      mousemask(0, nullptr);
  }
  s.mouse_available = term.mouse;
  erase();
  refresh();
  wait_until_large_enough();
  repaint_all();
}

void terminal_paint(bool force) {
  if (force || term.dirty) paint_now();
}

void terminal_touched() {
  term.dirty = true;
  long since = now_ms() - term.last_paint;
  if (since >= kPaintEveryMs)
    paint_now();
  else
    timer_paint_arm(kPaintEveryMs - since);
}

Event terminal_wait() {
  for (;;) {
    if (!term.queue.empty()) {
      Pending p = term.queue.front();
      term.queue.pop_front();
      note_event(p.event, p.flags);
      return p.event;
    }
    paint_now();
    read_input(true);
  }
}

bool terminal_key_waiting() {
  drop_non_keys();
  if (!term.queue.empty()) return true;
  long now = now_ms();
  if (now - term.last_check < kKeyCheckEveryMs) return false;
  term.last_check = now;
  if (term.dirty && now - term.last_paint >= kPaintEveryMs) paint_now();
  while (read_input(false)) {
    drop_non_keys();
    if (!term.queue.empty()) return true;
  }
  return false;
}

bool terminal_wait_key_for(int ms) {
  paint_now();
  long end = now_ms() + ms;
  for (;;) {
    drop_non_keys();
    if (!term.queue.empty()) {
      Pending p = term.queue.front();
      term.queue.pop_front();
      note_event(p.event, p.flags);
      return true;
    }
    long left = end - now_ms();
    if (left <= 0) return false;
    // Sleep in poll, not in a loop: nothing runs until input or time is up.
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(left)) > 0) read_input(false);
  }
}

void terminal_suspend() {
  if (!term.active) return;
  paint_now();
  timer_paint_disarm();
  CursesGuard guard;
  term.suspended = true;
  if (term.mouse && state().mouse_on) {
    send_raw(kMotionOff);
    send_raw(kSgrOff);
    std::fflush(term.out);  // before ncurses' own output of endwin
  }
  def_prog_mode();
  endwin();
}

void terminal_resume() {
  if (!term.active) return;
  CursesGuard guard;
  term.suspended = false;
  term.buttons = 0;
  reset_prog_mode();
  refresh();
  if (term.mouse && state().mouse_on) mouse_on(true);
  if (!large_enough()) wait_until_large_enough();
  repaint_all();
}

void terminal_abandon() {
  if (!term.active || !term.suspended) return;
  timer_paint_disarm();
  g_restored = 1;
}

void terminal_restore() {
  if (!term.active) return;
  paint_now();
  restore_terminal();
}

void terminal_beep() {
  CursesGuard guard;
  if (term.active) ::beep();
}

void terminal_mouse(bool on) {
  if (term.active && term.mouse) mouse_on(on);
}

}  // namespace plat::detail
