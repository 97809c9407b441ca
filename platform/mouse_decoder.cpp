// The terminal's mouse reports and ncurses' button events as PC button states.
#include "platform/mouse_decoder.h"

namespace plat::detail {

namespace {

// Longer than any report: what runs on is not one.
constexpr int kSgrMaxLength = 24;

uint8_t report_button(int code) {
  // 0 left, 1 middle, 2 right in the report; the PC bits are left 1, right 2, middle 4.
  static const uint8_t kPc[4] = {1, 4, 2, 0};
  return kPc[code & 3];
}

ReportStep feed_sgr(ReportParser& p, char32_t wc, MouseReport& out) {
  if (wc >= '0' && wc <= '9') {
    int& f = p.field[p.fields];
    if (f < 100000) f = f * 10 + static_cast<int>(wc - '0');
  } else if (wc == ';' && p.fields < 2) {
    ++p.fields;
  } else if ((wc == 'M' || wc == 'm') && p.fields == 2) {
    out = {p.field[0], p.field[1] - 1, p.field[2] - 1, wc == 'm'};
    return ReportStep::Done;
  } else {
    return ReportStep::Broken;
  }
  return ++p.taken < kSgrMaxLength ? ReportStep::More : ReportStep::Broken;
}

ReportStep feed_x10(ReportParser& p, char32_t wc, MouseReport& out) {
  p.field[p.fields++] = wc > 255 ? 255 : static_cast<int>(wc);
  if (p.fields < 3) return ReportStep::More;
  const int code = p.field[0] - 32;
  // X10 has no release per button: code 3 releases whatever was held.
  const bool release = (code & 3) == 3 && !(code & 32);
  out = {code, p.field[1] - 33, p.field[2] - 33, release};
  return ReportStep::Done;
}

}  // namespace

ReportParser sgr_report_parser() {
  ReportParser p;
  p.sgr = true;
  return p;
}

ReportParser x10_report_parser() {
  ReportParser p;
  p.sgr = false;
  return p;
}

ReportStep feed_report(ReportParser& p, char32_t wc, MouseReport& out) {
  return p.sgr ? feed_sgr(p, wc, out) : feed_x10(p, wc, out);
}

bool buttons_after(uint8_t held, const MouseReport& r, uint8_t& after) {
  if (r.code & 64) return false;  // the wheel: nothing in this package scrolls by it
  const uint8_t pc = report_button(r.code);
  after = held;
  if (r.code & 32) {
    // A move; the buttons held stay as they are.
  } else if (r.release) {
    after = pc ? static_cast<uint8_t>(held & ~pc) : 0;
  } else {
    after = static_cast<uint8_t>(held | pc);
  }
  return true;
}

int button_states(uint8_t& held, const ButtonChange& c, uint8_t (&states)[12]) {
  static const uint8_t kBits[] = {1, 2, 4};  // left, right, middle
  int n = 0;
  for (uint8_t bit : kBits) {
    if (c.pressed & bit) {
      held |= bit;
      states[n++] = held;
    }
    if (c.released & bit) {
      held &= static_cast<uint8_t>(~bit);
      states[n++] = held;
    }
    if (c.clicked & bit) {
      held |= bit;
      states[n++] = held;
      held &= static_cast<uint8_t>(~bit);
      states[n++] = held;
    }
  }
  if (n == 0 && c.moved) states[n++] = held;
  return n;
}

}  // namespace plat::detail
