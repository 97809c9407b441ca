// Painting from a timer signal. Work that writes a status line and then
// computes for long without another write or a look at the keyboard would
// leave the line unpainted: a one-shot timer paints the cells that changed,
// straight to the terminal with async-signal-safe writes and precomputed
// strings. The next ncurses paint redraws those rows, so ncurses' picture
// of the screen stays true.
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/cp437_table.h"
#include "platform/platform_internal.h"
#include "platform/terminal_caps.h"
#include "platform/terminal_internal.h"

namespace plat::detail {

namespace {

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
  raw_goto(term.shown_row < 0 ? 0 : term.shown_row, term.shown_col < 0 ? 0 : term.shown_col);
  if (term.shown_cursor >= 0)
    raw_put(g_raw.cursor[term.shown_cursor].data(), g_raw.cursor[term.shown_cursor].size());
  raw_flush();
  term.last_paint = now_ms();
}

void on_alarm(int) {
  g_raw.armed = 0;
  if (g_in_curses || !term.active || term.too_small || term.suspended || g_restored) return;
  int saved = errno;
  raw_paint();
  errno = saved;
}

}  // namespace

void timer_paint_arm(long ms) {
  if (!g_raw.enabled || g_raw.armed) return;
  g_raw.armed = 1;
  itimerval it{};
  it.it_value.tv_sec = ms / 1000;
  it.it_value.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  setitimer(ITIMER_REAL, &it, nullptr);
}

void timer_paint_disarm() {
  if (!g_raw.enabled) return;
  itimerval it{};
  setitimer(ITIMER_REAL, &it, nullptr);
  g_raw.armed = 0;
}

void timer_paint_setup() {
  if (!ansi_cursor_addressing()) return;
  for (int a = 0; a < 256; ++a) {
    int fg = a & 0x0F, bg = (a >> 4) & 7;
    bool blink = a & 0x80;
    if (blink && !term.blink) {
      fg |= 8;
      blink = false;
    }
    std::string seq;
    if (term.colour) {
      bool bold = !term.sixteen && (fg & 8);
      seq = attribute_string(term.sixteen ? curses_colour(fg) : curses_colour(fg & 7),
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
  g_raw.fd = fileno(term.out);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_alarm;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGALRM, &sa, nullptr);
  g_raw.enabled = true;
}

int timer_paint_take_rows() {
  const int rows = g_raw.rows;
  g_raw.rows = 0;
  return rows;
}

void timer_paint_shown(const Cell* cells) {
  std::memcpy(g_raw.phys, cells, sizeof g_raw.phys);
}

}  // namespace plat::detail
