#include "display/toolkit/file_viewer.h"

#include <cstdio>
#include <vector>

#include "display/key_input.h"
#include "display/text_page.h"
#include "display/toolkit/screen.h"
#include "platform/key_codes.h"
#include "platform/platform.h"

namespace glimdar {

namespace {

constexpr int kMaxLines = 800;
constexpr int kLineWidth = 80;
constexpr int kBoxLines = 13;
using plat::scans::kDown, plat::scans::kEsc, plat::scans::kHome, plat::scans::kPgDn,
    plat::scans::kPgUp, plat::scans::kUp;

struct Viewing {
  std::FILE* file;
  int lines = 0;
  bool more = true;  // the file may have more characters
};

void ShowViewWindow() {
  SetViewWindow(2, 11, 78, 23);
}

// One page row from the file; tabs go to the next multiple of 8, a line
// longer than the box goes on as the next row.
void ReadLine(Viewing& v) {
  std::string line(kLineWidth, ' ');
  int column = 0;
  for (;;) {
    const int ch = std::fgetc(v.file);
    if (ch == EOF) {
      v.more = false;
      break;
    }
    if (ch == '\r') {
      const int next = std::fgetc(v.file);
      if (next != '\n' && next != EOF) std::ungetc(next, v.file);
      break;
    }
    // Files written on this system end their lines with a bare LF.
    if (ch == '\n') break;
    if (ch == '\t') {
      column = (column / 8 + 1) * 8;
    } else {
      // A zero byte would end the row early on the page.
      line[column++] = ch == 0 ? ' ' : static_cast<char>(ch);
    }
    if (column > kLineWidth - 1) break;
  }
  if (v.more) {
    const int next = std::fgetc(v.file);
    if (next == EOF)
      v.more = false;
    else
      std::ungetc(next, v.file);
  }
  SetPageSize(kLineWidth, static_cast<uint16_t>(v.lines + 1));
  ShowViewWindow();
  PutText(0, static_cast<uint16_t>(v.lines), line);
  ++v.lines;
}

void ReadLines(Viewing& v, int count) {
  for (int i = 0; i < count && v.more && v.lines < kMaxLines; ++i) ReadLine(v);
}

void BottomEdge(std::string_view text) {
  WriteAt(58, 24, text);
}

}  // namespace

void ViewFile(const std::string& name) {
  std::FILE* f = plat::open_file(name, "rb");
  if (f == nullptr) return;
  std::vector<char> buffer(32768);
  std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
  // A directory opens on some systems but cannot be read.
  const int first = std::fgetc(f);
  if (first == EOF && std::ferror(f)) {
    std::fclose(f);
    return;
  }
  Viewing v{f};
  if (first == EOF)
    v.more = false;
  else
    std::ungetc(first, f);

  SaveScreen();
  PushWindow();
  PushAttribute();
  // The tree's page may still be open: its colours come back afterwards, and
  // neither its cells nor its scroll position may show in the box.
  const uint8_t pageAttribute = PageAttribute();
  OpenPage();
  SetPageSize(kLineWidth, 1);
  ShowViewWindow();
  SetOrigin(0, 0);
  SetPageForeground(Colour::Brown);
  SetPageBackground(Colour::Blue);
  SetPageBright(0);
  PutText(0, 0, std::string(kLineWidth, ' '));

  FullScreenWindow();
  SetForeground(Colour::Black);
  SetBackground(Colour::White);
  SetIntensity(1);
  DrawFrame(1, 10, 79, 24, 2);
  // A long path shows its end after a mark, inside the top edge.
  WriteAt(4, 10, " " + (name.size() > 73 ? "..." + name.substr(name.size() - 70) : name) + " ");
  SetForeground(Colour::Brown);
  SetBackground(Colour::Blue);
  SetIntensity(0);
  SetWindow(2, 11, 78, 23);
  ClearWindow();
  FullScreenWindow();
  SetForeground(Colour::Black);
  SetBackground(Colour::White);
  SetIntensity(1);

  BottomEdge(" Now reading file ");
  ReadLines(v, kBoxLines);
  BottomEdge(" Hit Esc to exit  ");

  DiscardTypeAhead();
  for (;;) {
    const KeyPress key = ReadKey();
    if (key.scan == kEsc) break;
    switch (key.scan) {
      case kHome:
        ScrollTo(0, 0);
        break;
      case kUp:
        ScrollUp(1);
        break;
      case kPgUp:
        ScrollUp(kBoxLines);
        break;
      case kDown:
        ReadLines(v, 1);
        ScrollDown(1);
        break;
      case kPgDn:
        ReadLines(v, kBoxLines);
        ScrollDown(kBoxLines);
        break;
      default:
        break;
    }
  }

  std::fclose(f);
  ClosePage();
  SetPageAttribute(pageAttribute);
  PopAttribute();
  PopWindow();
  RestoreScreen();
}

}  // namespace glimdar
