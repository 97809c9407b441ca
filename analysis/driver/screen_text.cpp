#include "analysis/driver/screen_text.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "platform/platform.h"
#include "uikit/answers.h"
#include "uikit/input.h"
#include "uikit/screen_frame.h"

namespace fen {

void write_at(int col, int row, int fg, int bg, const char* fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  if (std::vsnprintf(buf, sizeof buf, fmt, args) < 0) buf[0] = '\0';
  va_end(args);
  kit::gotoxy(col, row);
  kit::textcolor(fg);
  kit::textbackground(bg);
  plat::console_write(buf);
}

std::string fixed_6(double v) {
  char buf[400];  // the longest double in fixed notation with six decimals fits
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) {
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
  }
  return std::string(buf, r.ptr);
}

std::string file_label(const std::string& path, std::size_t width) {
  std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > width && width > 3) name = "..." + name.substr(name.size() - (width - 3));
  return name;
}

void warn_about_file(const char* before, const std::string& path, const char* after) {
  // The warning box shows at most 69 characters: the name gives way, the words stay.
  constexpr std::size_t kBoxText = 69;
  const std::size_t words = std::strlen(before) + std::strlen(after);
  const std::size_t room = words + 10 < kBoxText ? kBoxText - words : 10;
  std::string text = std::string(before) + file_label(path, room) + after;
  kit::OK(text);
}

void warn_lines(const std::vector<std::string>& lines) {
  if (kit::answers()) {
    for (const std::string& line : lines) kit::OK(line);
    return;
  }
  constexpr std::size_t kWidth = 66;
  constexpr int kMostRows = 15;
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    std::string rest = line;
    std::string indent;
    while (rest.size() + indent.size() > kWidth) {
      std::size_t cut = rest.rfind(' ', kWidth - indent.size());
      if (cut == std::string::npos || cut == 0) cut = kWidth - indent.size();
      rows.push_back(indent + rest.substr(0, cut));
      rest.erase(0, rest[cut] == ' ' ? cut + 1 : cut);
      indent = "  ";
    }
    rows.push_back(indent + rest);
  }
  if (static_cast<int>(rows.size()) > kMostRows) {
    rows.resize(kMostRows);
    rows.back() = "  ...";
  }
  std::string text;
  for (const std::string& r : rows) text += " " + r + "\n";
  const int top = 6;
  kit::WarningScreen(5, top, 74, top + static_cast<int>(rows.size()) + 1, text);
}

void lower_status_window() {
  if (Done3) return;
  kit::txt_scre(6, 14, 77, 18, " ", 127, 1, 127);
  Done3 = 1;
}

namespace {

// Inside of a window drawn with txt_scre(x, y, x1, y1, ..., te, ...): kit
// columns x + 1 .. x1 - 1, rows y + 1 .. y1 - 1, in its text colour te.
void blank_inside(int x, int y, int x1, int y1, uint8_t te) {
  for (int row = y + 1; row < y1; ++row)
    for (int col = x + 1; col < x1; ++col) plat::cell(col - 1, row - 1) = plat::Cell{' ', te};
  plat::touch();
}

}  // namespace

void clear_status_windows() {
  // The places and colours of the upper window (Done2) and lower_status_window.
  if (Done2) blank_inside(2, 8, 76, 12, 59);
  if (Done3) blank_inside(6, 14, 77, 18, 127);
}

namespace {
std::vector<plat::Cell> bottom_line;  // what the line showed before the first note
}

void bottom_note(const std::string& text) {
  constexpr int row = plat::kRows - 1;
  if (bottom_line.empty()) {
    if (text.empty()) return;
    plat::read_rect(0, row, plat::kCols - 1, row, bottom_line);
  }
  plat::write_rect(0, row, plat::kCols - 1, row, bottom_line);
  if (text.empty()) return;
  // Cells written directly: console text in the last cell would scroll.
  uint8_t attr = static_cast<uint8_t>((kBlue << 4) | kWhite);
  for (std::size_t i = 0; i < text.size() && i + 1 < static_cast<std::size_t>(plat::kCols); ++i) {
    plat::Cell& c = plat::cell(static_cast<int>(i) + 1, row);
    c.ch = static_cast<uint8_t>(text[i]);
    c.attr = attr;
  }
  plat::touch();
}

int interrupt_asked() {
  // A command-line run takes SIGINT or SIGTERM as the Esc of the screen.
  if (plat::interrupt_signal())
    return kit::Ask(" Would you like to interrupt the process? ") ? 1 : 0;
  if (!plat::key_waiting()) return 0;
  const plat::Key key = plat::read_key();
  if (key.ch != 27) return 0;
  return kit::Ask(" Would you like to interrupt the process? ") ? 1 : 0;
}

}  // namespace fen
