// A small program on the platform layer for the end-to-end tests: it paints a
// coloured box, then reports every event it gets on row 3 and counts them.
//   platform_probe            events until 'q' (status 0)
//   platform_probe poll N     tests for a key N times, reports the test that saw it
//   platform_probe run NAME   starts NAME through run_program, shows its status
//   platform_probe command NAME ARGS  starts NAME through run_command, shows its
//                             status and the first line it wrote on stderr
//   platform_probe line       reads a line with echo and shows it
//   platform_probe nomouse    turns mouse reporting off first
//   platform_probe busy MS    works MS milliseconds without looking at the keyboard,
//                             writing its progress on row 2
//   platform_probe burst      two quick writes, then long work with no write at all,
//                             then the first write's text again
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace {

void put(int col, int row, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size() && col + static_cast<int>(i) < plat::kCols; ++i)
    plat::cell(col + static_cast<int>(i), row) = plat::Cell{static_cast<uint8_t>(text[i]), attr};
  plat::touch();
}

void paint_box() {
  plat::set_text_attr(0x07);
  plat::clear_screen();
  // A double-line box, bright yellow on blue, with a shaded row inside.
  const uint8_t a = 0x1E;
  put(10, 5, "\xC9" + std::string(20, '\xCD') + "\xBB", a);
  for (int r = 6; r < 9; ++r) put(10, r, "\xBA" + std::string(20, ' ') + "\xBA", a);
  put(10, 9, "\xC8" + std::string(20, '\xCD') + "\xBC", a);
  put(12, 6, "PROBE \xF1 \x07 \x18\x19\x1A\x1B \x1F \x10", a);
  put(12, 7, std::string(18, '\xB1'), 0x4F);
  put(0, 0, "platform probe", 0x07);
}

void report(int n, const std::string& what) {
  char line[81];
  std::snprintf(line, sizeof line, "%-79s", ("#" + std::to_string(n) + " " + what).c_str());
  put(0, 3, line, 0x07);
}

std::string describe(const plat::Event& e) {
  char buf[100];
  switch (e.kind) {
    case plat::EventKind::Key:
      std::snprintf(buf, sizeof buf, "key ch=%02X scan=%02X flags=%02X", e.key.ch, e.key.scan,
                    plat::shift_flags());
      break;
    case plat::EventKind::Mouse:
      std::snprintf(buf, sizeof buf, "mouse buttons=%d col=%d row=%d", e.buttons, e.col, e.row);
      break;
    case plat::EventKind::Chord: {
      int first = plat::shift_flags();
      int second = plat::shift_flags();
      std::snprintf(buf, sizeof buf, "chord flags=%02X then %02X", first, second);
      break;
    }
  }
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  plat::init(argc, argv);
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "child") {
    plat::set_text_attr(0x07);
    plat::clear_screen();
    put(0, 0, "child probe", 0x07);
    plat::read_key();
    plat::exit_program(0);
  }
  if (mode == "nomouse") plat::mouse_reporting(false);
  paint_box();
  put(0, 1, plat::mouse_present() ? "mouse: yes" : "mouse: no", 0x07);
  put(20, 1, "mode " + std::to_string(plat::video_mode()), 0x07);

  if (mode == "poll" && argc > 2) {
    long n = std::atol(argv[2]);
    for (long i = 1; i <= n; ++i) {
      if (plat::key_waiting()) {
        plat::Key k = plat::read_key();
        char buf[60];
        std::snprintf(buf, sizeof buf, "test %ld saw ch=%02X scan=%02X", i, k.ch, k.scan);
        put(0, 2, buf, 0x07);
        break;
      }
    }
  } else if (mode == "run" && argc > 2) {
    plat::set_cursor(0, 12);
    std::vector<std::string> args(argv + 3, argv + argc);
    int status = plat::run_program(argv[2], args);
    put(0, 2, "child status " + std::to_string(status), 0x07);
  } else if (mode == "command" && argc > 2) {
    std::vector<std::string> args(argv + 3, argv + argc);
    std::string err;
    int status = plat::run_command(argv[2], args, &err);
    put(0, 2,
        "command status " + std::to_string(status) + " err [" + err.substr(0, err.find('\n')) + "]",
        0x07);
  } else if (mode == "busy" && argc > 2) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    auto until = start + std::chrono::milliseconds(std::atol(argv[2]));
    volatile double sink = 0;
    while (Clock::now() < until) {
      for (int i = 0; i < 20000; ++i) sink = sink + i * 0.5;
      long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      put(0, 2, "working " + std::to_string(ms / 100) + "    ", 0x07);
    }
    put(0, 2, "work done      ", 0x07);
  } else if (mode == "burst") {
    using Clock = std::chrono::steady_clock;
    plat::flush();
    put(0, 2, "step one", 0x1E);  // painted at once: the last paint is old
    put(0, 2, "step two", 0x1E);  // too soon after: painted by the timer
    auto until = Clock::now() + std::chrono::milliseconds(2500);
    volatile double sink = 0;
    while (Clock::now() < until)
      for (int i = 0; i < 20000; ++i) sink = sink + i * 0.5;
    put(0, 2, "step one", 0x1E);
    put(30, 2, "burst done", 0x07);
  } else if (mode == "cd" && argc > 2) {
    put(0, 2, plat::change_dir(argv[2]) ? "moved" : "not moved", 0x07);
  } else if (mode == "line") {
    plat::set_cursor(0, 12);
    plat::console_printf("Name %s: ", "please");
    std::string got = plat::console_read_line(10);
    put(0, 2, "line [" + got + "]", 0x07);
  }

  for (int n = 1;; ++n) {
    plat::Event e = plat::wait_event();
    if (e.kind == plat::EventKind::Key && e.key.ch == 'q') break;
    report(n, describe(e));
  }
  plat::set_text_attr(0x07);
  plat::clear_screen();
  plat::console_write("probe done\n");
  plat::exit_program(0);
}
