/*
 * Turns a cell array into text and appends it to a file as a numbered block. append_snapshot
 * counts the headers already there, and format_snapshot builds the block with the next number, so
 * the numbering rests on the file and not on a counter in memory.
 */
#include "platform/snapshot.h"

#include <cstdio>
#include <cstring>

#include "platform/cp437_table.h"

namespace plat {

std::string format_snapshot(int number, const std::string& label, const Cell* cells, bool attrs) {
  std::string out = "=== snap " + std::to_string(number) + " " + label + "\n";
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) append_utf8(out, cp437_to_unicode(cells[r * kCols + c].ch));
    out += '\n';
  }
  if (attrs) {
    static const char kHex[] = "0123456789ABCDEF";
    out += "--- attr\n";
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; ++c) {
        uint8_t a = cells[r * kCols + c].attr;
        // High half first: attribute 0x1F is written as "1F".
        out += kHex[a >> 4];
        out += kHex[a & 15];
      }
      out += '\n';
    }
  }
  return out;
}

bool append_snapshot(const std::string& file, const std::string& label, const Cell* cells,
                     bool attrs) {
  int count = 0;
  if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
    char line[512];
    bool at_start = true;
    while (std::fgets(line, sizeof line, in)) {
      if (at_start && std::strncmp(line, "=== snap ", 9) == 0) ++count;
      // A line over 511 characters arrives in pieces; only a piece that follows a newline can
      // count as a header.
      at_start = std::strchr(line, '\n') != nullptr;
    }
    std::fclose(in);
  }
  std::FILE* out = std::fopen(file.c_str(), "ab");
  if (!out) return false;
  std::string text = format_snapshot(count + 1, label, cells, attrs);
  bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // Closed even after a short write; buffered data may fail only here, so both results count.
  return std::fclose(out) == 0 && ok;
}

}  // namespace plat
