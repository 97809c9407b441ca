// Mouse reports as the terminal sends them, turned into button states. Pure:
// no terminal is read here, so every protocol can be tested byte by byte.
#pragma once

#include <cstdint>

namespace plat::detail {

// One report: the protocol's button code (bit 5 a move, bit 6 the wheel),
// the 0-based cell and whether it ends a press.
struct MouseReport {
  int code = 0;
  int col = 0, row = 0;
  bool release = false;
};

enum class ReportStep { More, Done, Broken };

// The bytes of one report after ESC [ < (SGR: "b;x;y" then M or m) or after
// ESC [ M (X10: three bytes, each the value plus 32), fed one at a time.
struct ReportParser {
  bool sgr = true;
  int field[3] = {0, 0, 0};
  int fields = 0;  // X10: bytes taken; SGR: separators seen
  int taken = 0;
};

ReportParser sgr_report_parser();
ReportParser x10_report_parser();
// Takes the next character; Done fills out, Broken means the bytes were no
// report at all and are dropped.
ReportStep feed_report(ReportParser& p, char32_t wc, MouseReport& out);

// The buttons held after the report (PC bits: left 1, right 2, middle 4);
// false for a report that changes nothing this package uses (the wheel).
bool buttons_after(uint8_t held, const MouseReport& r, uint8_t& after);

// What ncurses decoded for one event, as PC button bits.
struct ButtonChange {
  uint8_t pressed = 0, released = 0, clicked = 0;
  bool moved = false;
};

// The button states to deliver, one event each, in order; held is updated.
// A click is a press and a release. Returns how many states were written.
int button_states(uint8_t& held, const ButtonChange& c, uint8_t (&states)[12]);

}  // namespace plat::detail
