// The real terminal through ncursesw: painting the cell array, keys and the
// mouse, handing the terminal over and restoring it on every way out.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "platform/cp437_table.h"
#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "platform/scan_codes.h"

namespace plat::detail {

void drop_alternate_screen();
bool mouse_protocol_sgr();
bool terminal_can_blink();
void send_raw(const char* seq);
int key_code_of(const char* cap);
std::string cap_string(const char* name);
bool ansi_cursor_addressing();
std::string attribute_string(int fg, int bg, bool colour, bool bold, bool blink, bool reverse,
                             bool underline);

namespace {

constexpr long kPaintEveryMs = 50;
constexpr long kKeyCheckEveryMs = 3;
constexpr const char* kMotionOn = "\033[?1003h";
constexpr const char* kMotionOff = "\033[?1003l";
constexpr const char* kSgrOn = "\033[?1006h";
constexpr const char* kSgrOff = "\033[?1006l";

struct Pending {
  Event event;
  uint8_t flags = 0;
};

struct ModKey {
  int code;
  NamedKey key;
  uint8_t mods;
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
  std::vector<ModKey> mod_keys;
  uint8_t buttons = 0;
};

Terminal t;

// Every entry into ncurses holds this, so that the paint from the timer
// signal never cuts into ncurses' own output.
volatile sig_atomic_t g_in_curses = 0;
struct CursesGuard {
  CursesGuard() { g_in_curses = g_in_curses + 1; }
  ~CursesGuard() { g_in_curses = g_in_curses - 1; }
};
volatile sig_atomic_t g_restored = 0;

long now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// PC colour numbers (blue first) to the ANSI order of curses (red first).
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short curses_colour(int pc) {
  return static_cast<short>(kPcToCurses[pc & 7] + (pc & 8));
}

void setup_colours() {
  const char* nc = std::getenv("NO_COLOR");
  bool no_colour = nc && *nc;
  if (!has_colors() || no_colour) return;
  start_color();
  if (COLORS < 8) return;
  t.colour = true;
  t.sixteen = COLORS >= 16 && COLOR_PAIRS >= 129;
  const int fgs = t.sixteen ? 16 : 8;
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
  if (blink && !t.blink) {
    fg |= 8;  // no blinking here: shown bright instead
    blink = false;
  }
  if (blink) attrs |= A_BLINK;
  if (!t.colour) {
    // Monochrome: reverse video for a lit background, bold for intensity.
    if (bg != 0) attrs |= A_REVERSE;
    if (fg & 8) attrs |= A_BOLD;
    if ((fg & 7) == 1) attrs |= A_UNDERLINE;
    return;
  }
  int fgs = t.sixteen ? 16 : 8;
  if (!t.sixteen && (fg & 8)) attrs |= A_BOLD;
  int p = 1 + bg * fgs + (fg & (fgs - 1));
  pair = static_cast<short>(p < COLOR_PAIRS ? p : 0);
}

int cursor_visibility() {
  const auto& s = state();
  if (s.cursor_start >= 0x20) return 0;
  return s.cursor_start == 0 ? 2 : 1;
}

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

// ---- painting from the timer signal --------------------------------------
// Work that writes a status line and then computes for long without another
// write or a look at the keyboard would leave the line unpainted: a one-shot
// timer paints the cells that changed, straight to the terminal with
// async-signal-safe writes and precomputed strings. The next ncurses paint
// redraws those rows, so ncurses' picture of the screen stays true.

struct RawPainter {
  bool enabled = false;
  int fd = -1;
  char sgr[256][64];
  uint8_t sgr_len[256];
  char glyph[256][4];
  uint8_t glyph_len[256];
  std::string end;                 // attributes and colours back to normal
  std::string hide;                // cursor off while painting
  std::string cursor[3];           // civis, cnorm, cvvis: the state ncurses set
  Cell phys[kRows * kCols];        // what the terminal shows
  volatile sig_atomic_t rows = 0;  // rows painted behind ncurses' back
  volatile sig_atomic_t armed = 0;
  char buf[1 << 17];
  size_t len = 0;
};

RawPainter g_raw;

void raw_flush() {
  size_t off = 0;
  while (off < g_raw.len) {
    ssize_t n = ::write(g_raw.fd, g_raw.buf + off, g_raw.len - off);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    off += static_cast<size_t>(n);
  }
  g_raw.len = 0;
}

void raw_put(const char* p, size_t n) {
  if (g_raw.len + n > sizeof g_raw.buf) raw_flush();
  std::memcpy(g_raw.buf + g_raw.len, p, n);
  g_raw.len += n;
}

void raw_number(int v) {
  char d[12];
  int n = 0;
  do {
    d[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (n > 0) raw_put(&d[--n], 1);
}

void raw_goto(int row, int col) {
  raw_put("\033[", 2);
  raw_number(row + 1);
  raw_put(";", 1);
  raw_number(col + 1);
  raw_put("H", 1);
}

void raw_paint() {
  const Cell* cells = screen();
  int next = -1, attr = -1;
  bool any = false;
  for (int i = 0; i < kRows * kCols; ++i) {
    const Cell c = cells[i];
    if (c.ch == g_raw.phys[i].ch && c.attr == g_raw.phys[i].attr) continue;
    if (!any) {
      raw_put(g_raw.hide.data(), g_raw.hide.size());
      any = true;
    }
    if (i != next) raw_goto(i / kCols, i % kCols);
    if (c.attr != attr) {
      raw_put(g_raw.sgr[c.attr], g_raw.sgr_len[c.attr]);
      attr = c.attr;
    }
    raw_put(g_raw.glyph[c.ch], g_raw.glyph_len[c.ch]);
    g_raw.phys[i] = c;
    g_raw.rows = g_raw.rows | (1 << (i / kCols));
    // After the last column the terminal's cursor is not where one expects.
    next = i % kCols == kCols - 1 ? -1 : i + 1;
  }
  if (!any) return;
  raw_put(g_raw.end.data(), g_raw.end.size());
  raw_goto(t.shown_row < 0 ? 0 : t.shown_row, t.shown_col < 0 ? 0 : t.shown_col);
  if (t.shown_cursor >= 0)
    raw_put(g_raw.cursor[t.shown_cursor].data(), g_raw.cursor[t.shown_cursor].size());
  raw_flush();
  t.last_paint = now_ms();
}

void on_alarm(int) {
  g_raw.armed = 0;
  if (g_in_curses || !t.active || t.too_small || t.suspended || g_restored) return;
  int saved = errno;
  raw_paint();
  errno = saved;
}

void arm_timer(long ms) {
  if (!g_raw.enabled || g_raw.armed) return;
  g_raw.armed = 1;
  itimerval it{};
  it.it_value.tv_sec = ms / 1000;
  it.it_value.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  setitimer(ITIMER_REAL, &it, nullptr);
}

void disarm_timer() {
  if (!g_raw.enabled) return;
  itimerval it{};
  setitimer(ITIMER_REAL, &it, nullptr);
  g_raw.armed = 0;
}

void setup_raw_painter() {
  if (!ansi_cursor_addressing()) return;
  for (int a = 0; a < 256; ++a) {
    int fg = a & 0x0F, bg = (a >> 4) & 7;
    bool blink = a & 0x80;
    if (blink && !t.blink) {
      fg |= 8;
      blink = false;
    }
    std::string seq;
    if (t.colour) {
      bool bold = !t.sixteen && (fg & 8);
      seq = attribute_string(t.sixteen ? curses_colour(fg) : curses_colour(fg & 7),
                             curses_colour(bg), true, bold, blink, false, false);
    } else {
      seq = attribute_string(0, 0, false, fg & 8, blink, bg != 0, (fg & 7) == 1);
    }
    if (seq.size() >= sizeof g_raw.sgr[0]) return;
    std::memcpy(g_raw.sgr[a], seq.data(), seq.size());
    g_raw.sgr_len[a] = static_cast<uint8_t>(seq.size());
  }
  for (int c = 0; c < 256; ++c) {
    std::string g = cp437_to_utf8(static_cast<uint8_t>(c));
    std::memcpy(g_raw.glyph[c], g.data(), g.size());
    g_raw.glyph_len[c] = static_cast<uint8_t>(g.size());
  }
  g_raw.end = cap_string("sgr0") + cap_string("op");
  g_raw.hide = cap_string("civis");
  g_raw.cursor[0] = cap_string("civis");
  g_raw.cursor[1] = cap_string("cnorm");
  g_raw.cursor[2] = cap_string("cvvis");
  if (g_raw.cursor[2].empty()) g_raw.cursor[2] = g_raw.cursor[1];
  g_raw.fd = fileno(t.out);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_alarm;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGALRM, &sa, nullptr);
  g_raw.enabled = true;
}

void paint_now() {
  if (!t.active || t.too_small) return;
  CursesGuard guard;
  const Cell* cells = screen();
  bool changed = false;
  for (int i = 0; i < kRows * kCols; ++i) {
    const Cell& c = cells[i];
    if (t.shadow_valid && c.ch == t.shadow[i].ch && c.attr == t.shadow[i].attr) continue;
    t.shadow[i] = c;
    attr_t attrs;
    short pair;
    cell_style(c.attr, attrs, pair);
    wchar_t w[2] = {static_cast<wchar_t>(cp437_to_unicode(c.ch)), 0};
    cchar_t cc;
    setcchar(&cc, w, attrs, pair, nullptr);
    mvadd_wch(i / kCols, i % kCols, &cc);
    changed = true;
  }
  t.shadow_valid = true;
  if (g_raw.rows) {
    for (int r = 0; r < kRows; ++r)
      if (g_raw.rows & (1 << r)) wredrawln(stdscr, r, 1);
    g_raw.rows = 0;
    changed = true;
  }
  const auto& s = state();
  int vis = cursor_visibility();
  if (vis != t.shown_cursor) {
    curs_set(vis);
    t.shown_cursor = vis;
    changed = true;
  }
  if (changed || s.cursor_col != t.shown_col || s.cursor_row != t.shown_row) {
    move(s.cursor_row, s.cursor_col);
    t.shown_col = s.cursor_col;
    t.shown_row = s.cursor_row;
    refresh();
  }
  std::memcpy(g_raw.phys, t.shadow, sizeof g_raw.phys);
  t.dirty = false;
  t.last_paint = now_ms();
}

void repaint_all() {
  CursesGuard guard;
  clearok(curscr, TRUE);
  t.shadow_valid = false;
  t.shown_cursor = -1;
  erase();
  paint_now();
}

void decode_char(wint_t wc, uint8_t extra_mods);
bool decode_function_key(int code);
void decode_code(int code);
void decode_mouse();
void decode_escape();

// Waits until the terminal is at least 80 x 25 again. Keys and the mouse
// are taken and dropped meanwhile: the screen they would answer is not
// shown, so nobody can know what they would do. (Ctrl+C still ends the
// program: it is a signal, not a key.)
void wait_until_large_enough() {
  CursesGuard guard;
  if (large_enough()) return;
  t.too_small = true;
  show_enlarge_request();
  const size_t keep = t.queue.size();
  while (!large_enough()) {
    wint_t ch;
    wtimeout(stdscr, -1);
    int r = wget_wch(stdscr, &ch);
    if (r == KEY_CODE_YES && ch == KEY_RESIZE) {
      show_enlarge_request();
    } else if (r == KEY_CODE_YES && ch == KEY_MOUSE) {
      decode_mouse();  // keeps the button state true
    } else if (r == OK && ch == 27) {
      decode_escape();  // a whole mouse report or Alt key, not its pieces
    }
    t.queue.resize(keep);
  }
  t.too_small = false;
  repaint_all();
}

void push_key(Key k, uint8_t flags) {
  Pending p;
  p.event.kind = EventKind::Key;
  p.event.key = k;
  p.flags = flags;
  t.queue.push_back(p);
}

void push_mouse(int col, int row) {
  // Reports that come while the program has the mouse off mean nothing.
  if (!t.mouse || !state().mouse_on) return;
  Pending p;
  p.event.kind = EventKind::Mouse;
  p.event.buttons = t.buttons;
  p.event.col = col < 0 ? 0 : col >= kCols ? kCols - 1 : col;
  p.event.row = row < 0 ? 0 : row >= kRows ? kRows - 1 : row;
  t.queue.push_back(p);
}

void decode_mouse() {
  MEVENT me;
  if (getmouse(&me) != OK) return;
  mmask_t b = me.bstate;
  struct Bit {
    mmask_t pressed, released, clicked;
    uint8_t pc;
  };
  // ncurses numbers the middle button 2 and the right one 3.
  const Bit bits[] = {
      {BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED, 1},
      {BUTTON3_PRESSED, BUTTON3_RELEASED, BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED, 2},
      {BUTTON2_PRESSED, BUTTON2_RELEASED, BUTTON2_CLICKED | BUTTON2_DOUBLE_CLICKED, 4},
  };
  bool any = false;
  for (const Bit& bit : bits) {
    if (b & bit.pressed) {
      t.buttons |= bit.pc;
      push_mouse(me.x, me.y);
      any = true;
    }
    if (b & bit.released) {
      t.buttons &= static_cast<uint8_t>(~bit.pc);
      push_mouse(me.x, me.y);
      any = true;
    }
    if (b & bit.clicked) {
      t.buttons |= bit.pc;
      push_mouse(me.x, me.y);
      t.buttons &= static_cast<uint8_t>(~bit.pc);
      push_mouse(me.x, me.y);
      any = true;
    }
  }
  if (!any && (b & REPORT_MOUSE_POSITION)) push_mouse(me.x, me.y);
}

bool decode_function_key(int code) {
  const uint8_t S = kLeftShift;
  struct Map {
    int code;
    NamedKey key;
    uint8_t mods;
  };
  static const Map kMap[] = {
      {KEY_UP, NamedKey::Up, 0},          {KEY_DOWN, NamedKey::Down, 0},
      {KEY_LEFT, NamedKey::Left, 0},      {KEY_RIGHT, NamedKey::Right, 0},
      {KEY_HOME, NamedKey::Home, 0},      {KEY_END, NamedKey::End, 0},
      {KEY_PPAGE, NamedKey::PgUp, 0},     {KEY_NPAGE, NamedKey::PgDn, 0},
      {KEY_IC, NamedKey::Ins, 0},         {KEY_DC, NamedKey::Del, 0},
      {KEY_A1, NamedKey::Home, 0},        {KEY_A3, NamedKey::PgUp, 0},
      {KEY_C1, NamedKey::End, 0},         {KEY_C3, NamedKey::PgDn, 0},
      {KEY_ENTER, NamedKey::Enter, 0},    {KEY_BACKSPACE, NamedKey::Bksp, 0},
      {KEY_SR, NamedKey::Up, S},          {KEY_SF, NamedKey::Down, S},
      {KEY_SLEFT, NamedKey::Left, S},     {KEY_SRIGHT, NamedKey::Right, S},
      {KEY_SHOME, NamedKey::Home, S},     {KEY_SEND, NamedKey::End, S},
      {KEY_SPREVIOUS, NamedKey::PgUp, S}, {KEY_SNEXT, NamedKey::PgDn, S},
      {KEY_SIC, NamedKey::Ins, S},        {KEY_SDC, NamedKey::Del, S},
      {KEY_BTAB, NamedKey::Tab, S},
  };
  for (const Map& m : kMap)
    if (m.code == code) {
      push_key(named_key(m.key, m.mods), m.mods);
      return true;
    }
  for (const ModKey& m : t.mod_keys)
    if (m.code == code) {
      push_key(named_key(m.key, m.mods), m.mods);
      return true;
    }
  if (code == KEY_F(12)) {
    // F12 stands for the four shift keys held together.
    Pending p;
    p.event.kind = EventKind::Chord;
    t.queue.push_back(p);
    return true;
  }
  for (int n = 1; n <= 60; ++n) {
    if (code != KEY_F(n)) continue;
    int f = (n - 1) % 12;
    uint8_t mods = n <= 12 ? 0 : n <= 24 ? S : n <= 36 ? kCtrl : n <= 48 ? (kCtrl | S) : kAlt;
    NamedKey k = static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + f);
    push_key(named_key(k, mods), mods);
    return true;
  }
  return false;
}

void decode_char(wint_t wc, uint8_t extra_mods) {
  if (wc == 27) {
    push_key(named_key(NamedKey::Esc, extra_mods), extra_mods);
  } else if (wc == 13) {
    push_key(named_key(NamedKey::Enter, extra_mods), extra_mods);
  } else if (wc == 10) {
    push_key(named_key(NamedKey::Enter, kCtrl | extra_mods), kCtrl | extra_mods);
  } else if (wc == 9) {
    push_key(named_key(NamedKey::Tab, extra_mods), extra_mods);
  } else if (wc == 8 || wc == 127) {
    push_key(named_key(NamedKey::Bksp, extra_mods), extra_mods);
  } else if (wc >= 1 && wc <= 26) {
    uint8_t mods = kCtrl | extra_mods;
    push_key(key_for_char(static_cast<uint8_t>('a' + wc - 1), mods), mods);
  } else if (wc < 32) {
    static const char kSym[] = "@\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0[\\]^_";
    uint8_t mods = kCtrl | extra_mods;
    push_key(key_for_char(static_cast<uint8_t>(kSym[wc]), mods), mods);
  } else {
    int b = unicode_to_cp437(static_cast<char32_t>(wc));
    if (b < 0) return;  // no such character on this screen
    push_key(key_for_char(static_cast<uint8_t>(b), extra_mods), extra_mods);
  }
}

// ---- mouse reports ncurses did not take -----------------------------------
// The entry names one protocol, but a terminal may send the other (one left
// in SGR mode by an earlier program, or one that always sends SGR); ncurses
// then hands over the report byte by byte, ESC [ first. Such a report is
// decoded here, or dropped when broken: its bytes must never become keys.

constexpr int kReportWaitMs = 25;  // the rest of a report already on its way

bool next_char(wint_t& wc) {
  wtimeout(stdscr, kReportWaitMs);
  return wget_wch(stdscr, &wc) == OK;
}

uint8_t report_button(int code) {
  // 0 left, 1 middle, 2 right in the report; the PC bits are left 1, right 2, middle 4.
  static const uint8_t kPc[4] = {1, 4, 2, 0};
  return kPc[code & 3];
}

// One report: its button code, 0-based cell and whether it ends a press.
void report_event(int code, int col, int row, bool release) {
  if (code & 64) return;  // the wheel: nothing in this package scrolls by it
  uint8_t pc = report_button(code);
  if (code & 32) {
    // A move; the buttons held stay as they are.
  } else if (release) {
    t.buttons = pc ? static_cast<uint8_t>(t.buttons & ~pc) : 0;
  } else if (pc) {
    t.buttons |= pc;
  }
  push_mouse(col, row);
}

// After ESC [ <: "b;x;y" then M (press or move) or m (release).
void decode_sgr_report() {
  int field[3] = {0, 0, 0};
  int n = 0;
  for (int len = 0; len < 24; ++len) {
    wint_t wc;
    if (!next_char(wc)) return;
    if (wc >= '0' && wc <= '9') {
      if (field[n] < 100000) field[n] = field[n] * 10 + static_cast<int>(wc - '0');
    } else if (wc == ';' && n < 2) {
      ++n;
    } else if ((wc == 'M' || wc == 'm') && n == 2) {
      report_event(field[0], field[1] - 1, field[2] - 1, wc == 'm');
      return;
    } else {
      return;  // not a report after all: dropped
    }
  }
}

// After ESC [ M: three bytes, each the value plus 32 (cells from 33).
void decode_x10_report() {
  int v[3];
  for (int& x : v) {
    wint_t wc;
    if (!next_char(wc)) return;
    x = wc > 255 ? 255 : static_cast<int>(wc);
  }
  int code = v[0] - 32;
  bool release = (code & 3) == 3 && !(code & 32);
  report_event(code, v[1] - 33, v[2] - 33, release);
}

// ESC has come alone from ncurses: a key ncurses did not know, Alt with a
// character, Esc itself, or a mouse report in the other protocol.
void decode_escape() {
  // ncurses has waited ESCDELAY for a sequence; a character already here
  // is the terminal's way of saying Alt.
  wint_t next;
  wtimeout(stdscr, 0);
  int r2 = wget_wch(stdscr, &next);
  if (r2 == OK && next == '[') {
    wint_t third;
    wtimeout(stdscr, 0);
    int r3 = wget_wch(stdscr, &third);
    if (r3 == OK && third == '<') return decode_sgr_report();
    if (r3 == OK && third == 'M') return decode_x10_report();
    decode_char('[', kAlt);
    if (r3 == OK) decode_char(third, 0);
    if (r3 == KEY_CODE_YES) decode_code(static_cast<int>(third));
    return;
  }
  if (r2 == OK && next >= 32 && next != 127) {
    decode_char(next, kAlt);
    return;
  }
  decode_char(27, 0);
  if (r2 == OK) decode_char(next, 0);
  // What came after Esc is an event of its own, whatever its kind.
  if (r2 == KEY_CODE_YES) decode_code(static_cast<int>(next));
}

// A code ncurses decoded: a resize, a mouse report or a function key.
void decode_code(int code) {
  if (code == KEY_RESIZE) {
    if (!large_enough())
      wait_until_large_enough();
    else
      repaint_all();
  } else if (code == KEY_MOUSE) {
    decode_mouse();
  } else {
    decode_function_key(code);
  }
}

// Reads what the terminal has into the queue; false when nothing came.
bool read_input(bool block) {
  CursesGuard guard;
  wint_t wc;
  wtimeout(stdscr, block ? -1 : 0);
  int r = wget_wch(stdscr, &wc);
  if (r == ERR) return false;
  if (r == KEY_CODE_YES) {
    decode_code(static_cast<int>(wc));
    return true;
  }
  if (wc == 27) {
    decode_escape();
    return true;
  }
  decode_char(wc, 0);
  return true;
}

void drop_non_keys() {
  while (!t.queue.empty() && t.queue.front().event.kind != EventKind::Key) {
    note_event(t.queue.front().event, 0);
    t.queue.pop_front();
  }
}

void build_modified_keys() {
  struct Base {
    const char* cap;
    NamedKey key;
  };
  const Base bases[] = {{"kUP", NamedKey::Up},    {"kDN", NamedKey::Down},
                        {"kLFT", NamedKey::Left}, {"kRIT", NamedKey::Right},
                        {"kHOM", NamedKey::Home}, {"kEND", NamedKey::End},
                        {"kPRV", NamedKey::PgUp}, {"kNXT", NamedKey::PgDn},
                        {"kIC", NamedKey::Ins},   {"kDC", NamedKey::Del}};
  // xterm's modifier numbers: 2 Shift, 3 Alt, 4 Shift+Alt, 5 Ctrl, 6 Ctrl+Shift,
  // 7 Ctrl+Alt, 8 all three.
  const uint8_t mods[9] = {0,
                           0,
                           kLeftShift,
                           kAlt,
                           kAlt | kLeftShift,
                           kCtrl,
                           kCtrl | kLeftShift,
                           kCtrl | kAlt,
                           kCtrl | kAlt | kLeftShift};
  for (const Base& b : bases)
    for (int m = 2; m <= 8; ++m) {
      std::string cap = std::string(b.cap) + std::to_string(m);
      int code = key_code_of(cap.c_str());
      if (code) t.mod_keys.push_back({code, b.key, mods[m]});
    }
  // Terminals (tmux among them) send xterm's sequences whatever the TERM
  // entry says; teach ncurses the ones the entry lacks.
  struct Seq {
    const char* body;
    NamedKey key;
  };
  const Seq seqs[] = {{"A", NamedKey::Up},    {"B", NamedKey::Down},  {"C", NamedKey::Right},
                      {"D", NamedKey::Left},  {"H", NamedKey::Home},  {"F", NamedKey::End},
                      {"5~", NamedKey::PgUp}, {"6~", NamedKey::PgDn}, {"2~", NamedKey::Ins},
                      {"3~", NamedKey::Del}};
  int next_code = 1500;
  auto define = [&](const std::string& seq, NamedKey key, uint8_t m) {
    if (key_defined(seq.c_str()) != 0) return;
    for (char* bound; (bound = keybound(next_code, 0)) != nullptr; ++next_code) std::free(bound);
    if (define_key(seq.c_str(), next_code) == OK) t.mod_keys.push_back({next_code++, key, m});
  };
  for (const Seq& q : seqs) {
    std::string body = q.body;
    bool tilde = body.back() == '~';
    for (int m = 2; m <= 8; ++m) {
      std::string seq =
          tilde ? "\033[" + body.substr(0, body.size() - 1) + ";" + std::to_string(m) + "~"
                : "\033[1;" + std::to_string(m) + body;
      define(seq, q.key, mods[m]);
    }
  }
  define("\033[H", NamedKey::Home, 0);
  define("\033[F", NamedKey::End, 0);
  define("\033OH", NamedKey::Home, 0);
  define("\033OF", NamedKey::End, 0);
  define("\033[1~", NamedKey::Home, 0);
  define("\033[4~", NamedKey::End, 0);
}

// ---- restoring the terminal on every way out ------------------------------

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
  std::fputs(buf, t.out);
  std::fflush(t.out);
}

void restore_terminal() {
  CursesGuard guard;
  if (!t.active || g_restored) return;
  g_restored = 1;
  disarm_timer();
  if (t.mouse) {
    send_raw(kMotionOff);
    send_raw(kSgrOff);
    std::fflush(t.out);  // before ncurses' own output of endwin
  }
  curs_set(1);
  endwin();
  put_cursor_below();
}

void on_signal(int sig) {
  restore_terminal();
  sigaction(sig, &g_old[sig], nullptr);
  raise(sig);
}

void install_signal_handlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) sigaction(sig, &sa, &g_old[sig]);
}

// The report form is switched explicitly to the one ncurses decodes for
// this entry: its own mouse string need not name it (and a form left on by
// an earlier program must go).
void mouse_on(bool on) {
  CursesGuard guard;
  if (on) {
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    mouseinterval(0);
    send_raw(t.mouse_sgr ? kSgrOn : kSgrOff);
    send_raw(kMotionOn);
  } else {
    send_raw(kMotionOff);
    send_raw(kSgrOff);
    std::fflush(t.out);
    mousemask(0, nullptr);
  }
  std::fflush(t.out);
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
  t.out = isatty(STDOUT_FILENO) ? stdout : std::fopen("/dev/tty", "w");
  if (!t.out) t.out = stdout;
  install_signal_handlers();
  set_escdelay(25);
  t.screen = newterm(nullptr, t.out, stdin);
  if (!t.screen) {
    std::fprintf(stderr, "cannot use this terminal (TERM=%s)\n",
                 std::getenv("TERM") ? std::getenv("TERM") : "");
    std::exit(2);
  }
  set_term(t.screen);
  t.active = true;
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
  t.blink = terminal_can_blink();
  s.video_mode = t.colour ? 3 : 7;
  build_modified_keys();
  setup_raw_painter();
  if (s.mouse_available) {
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    t.mouse = has_mouse() != FALSE;
    t.mouse_sgr = mouse_protocol_sgr();
    if (t.mouse)
      mouse_on(true);
    else
      mousemask(0, nullptr);
  }
  s.mouse_available = t.mouse;
  erase();
  refresh();
  wait_until_large_enough();
  repaint_all();
}

void terminal_paint(bool force) {
  if (force || t.dirty) paint_now();
}

void terminal_touched() {
  t.dirty = true;
  long since = now_ms() - t.last_paint;
  if (since >= kPaintEveryMs)
    paint_now();
  else
    arm_timer(kPaintEveryMs - since);
}

Event terminal_wait() {
  for (;;) {
    if (!t.queue.empty()) {
      Pending p = t.queue.front();
      t.queue.pop_front();
      note_event(p.event, p.flags);
      return p.event;
    }
    paint_now();
    read_input(true);
  }
}

bool terminal_key_waiting() {
  drop_non_keys();
  if (!t.queue.empty()) return true;
  long now = now_ms();
  if (now - t.last_check < kKeyCheckEveryMs) return false;
  t.last_check = now;
  if (t.dirty && now - t.last_paint >= kPaintEveryMs) paint_now();
  while (read_input(false)) {
    drop_non_keys();
    if (!t.queue.empty()) return true;
  }
  return false;
}

bool terminal_wait_key_for(int ms) {
  paint_now();
  long end = now_ms() + ms;
  for (;;) {
    drop_non_keys();
    if (!t.queue.empty()) {
      Pending p = t.queue.front();
      t.queue.pop_front();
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
  if (!t.active) return;
  paint_now();
  disarm_timer();
  CursesGuard guard;
  t.suspended = true;
  if (t.mouse && state().mouse_on) {
    send_raw(kMotionOff);
    send_raw(kSgrOff);
    std::fflush(t.out);  // before ncurses' own output of endwin
  }
  def_prog_mode();
  endwin();
}

void terminal_resume() {
  if (!t.active) return;
  CursesGuard guard;
  t.suspended = false;
  t.buttons = 0;
  reset_prog_mode();
  refresh();
  if (t.mouse && state().mouse_on) mouse_on(true);
  if (!large_enough()) wait_until_large_enough();
  repaint_all();
}

void terminal_abandon() {
  if (!t.active || !t.suspended) return;
  disarm_timer();
  g_restored = 1;
}

void terminal_restore() {
  if (!t.active) return;
  paint_now();
  restore_terminal();
}

void terminal_beep() {
  CursesGuard guard;
  if (t.active) ::beep();
}

void terminal_mouse(bool on) {
  if (t.active && t.mouse) mouse_on(on);
}

}  // namespace plat::detail
