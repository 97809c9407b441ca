// Console text at a kit position (1-based column and row) in given colours,
// and short warnings naming a file. Shared by the analysis routines.
#pragma once

#include <string>
#include <vector>

namespace fen {

// Colour numbers of the text screen.
enum ScreenColour : int {
  kBlack = 0,
  kBlue = 1,
  kCyan = 3,
  kLightGray = 7,
  kLightCyan = 11,
  kLightRed = 12,
  kWhite = 15,
};

void write_at(int col, int row, int fg, int bg, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));

// v as printf's "%f" writes it (the search prints two for every tree it
// looks at, and printf's own conversion is the slow part of that).
std::string fixed_6(double v);

// The file-name part of a path, its start cut behind "..." when longer than
// `width`, so a warning about it fits one screen row.
std::string file_label(const std::string& path, std::size_t width = 40);

// An acknowledged warning box: before + file label + after.
void warn_about_file(const char* before, const std::string& path, const char* after);

// A warning of several lines in one box (long lines wrapped); without a
// screen each line is told on its own.
void warn_lines(const std::vector<std::string>& lines);

// Between units of long work: when Escape is waiting, asks " Would you like
// to interrupt the process? "; 1 for yes. Any other key is consumed.
int interrupt_asked();

// Draws the lower status window once (Done3).
void lower_status_window();

// Blanks the lines inside the status windows drawn so far, frames kept: a
// new job's screen shows no line of the last one.
void clear_status_windows();

// A note on the bottom line of the frame that stays until cleared; an
// empty text puts back what the line showed before the first note.
void bottom_note(const std::string& text);

}  // namespace fen
