/*
 * Runs a modal loop in which the user walks through directories until a readable file is chosen.
 * Each pass of FilePicker lists pickerPath afresh, packs the entries into fixed-size records and
 * gives them to PopupMenu; a directory, another drive or another wildcard only changes pickerPath
 * or pickerWildcard before the next pass. F1 and V are served by the key hook while the menu stays
 * open, whereas D and W end it as exit keys. pickerPath must keep its closing '/', because names
 * are appended to it directly.
 */
#include "display/toolkit/file_picker.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/key_input.h"
#include "display/toolkit/file_viewer.h"
#include "display/toolkit/popup_menu.h"
#include "display/toolkit/screen.h"
#include "platform/key_codes.h"
#include "platform/platform.h"

namespace glimdar {

std::string pickerTitle;
std::string pickerFootLine;
std::string pickerPath;
std::string pickerWildcard = "*.*";

namespace {

constexpr char kCredit[] = "VORNEX minimum-evolution trees with standard errors";
constexpr size_t kTitleWidth = 79;
constexpr size_t kMaxEntries = 1023;
constexpr size_t kEntrySize = 15;
constexpr size_t kNameRoom = 12;
using plat::scans::kEsc, plat::scans::kF1;
constexpr uint8_t kScanV = plat::scans::kV, kScanW = plat::scans::kW, kScanD = plat::scans::kD;

struct Entry {
  std::array<char, kEntrySize> text{};  // what the list shows
  std::string name;                     // the whole name
  bool dir = false;
};

// The entries of the list open at the moment, for the key hook.
const std::vector<Entry>* shownEntries = nullptr;

// A name longer than its field is cut with a '~', keeping a short extension
// so that reports stay recognisable ("four_ot~.tre").
std::string FieldName(const std::string& name) {
  if (name.size() <= kNameRoom) return name;
  const size_t dot = name.rfind('.');
  // The extension may take at most 5 characters, dot included. For the 13 characters of
  // "four_otus.tre", 12 - 4 - 1 = 7 stay before the '~'.
  if (dot != std::string::npos && dot > 0 && name.size() - dot <= 5) {
    const std::string ext = name.substr(dot);
    return name.substr(0, kNameRoom - ext.size() - 1) + '~' + ext;
  }
  return name.substr(0, kNameRoom - 1) + '~';
}

// Builds the padded text, which is also the sort key: a directory starts with '<' and has '>' in
// the last visible cell, a file starts with a blank.
Entry MakeEntry(const std::string& name, bool dir) {
  Entry e;
  e.name = name;
  e.dir = dir;
  std::string t = (dir ? "<" : " ") + FieldName(name);
  t.resize(kEntrySize - 1, ' ');
  if (dir) t[kEntrySize - 2] = '>';
  std::memcpy(e.text.data(), t.data(), t.size());
  e.text[kEntrySize - 1] = '\0';
  return e;
}

std::string WithoutSlash(std::string p) {
  while (!p.empty() && p.back() == '/') p.pop_back();
  return p;
}

// Decides whether ".." is left out of the list. A path of slashes alone strips to nothing and
// counts as a root, whatever the drive lookup would say.
bool AtDriveRoot(const std::string& path) {
  if (WithoutSlash(path).empty()) return true;
  const int d = plat::drive_of_path(path);
  return d >= 0 && WithoutSlash(plat::drive_root(d)) == WithoutSlash(path);
}

// Puts files before directories, since their leading blank sorts below '<', and ".." first among
// the directories. Two long names can be cut to the same text, so the whole name breaks the tie.
bool EntryBefore(const Entry& a, const Entry& b) {
  if (a.dir && b.dir && (a.name == "..") != (b.name == "..")) return a.name == "..";
  const int c = std::memcmp(a.text.data(), b.text.data(), kEntrySize);
  if (c != 0) return c < 0;
  return a.name < b.name;
}

std::vector<Entry> CollectEntries() {
  std::vector<Entry> entries;
  const bool root = AtDriveRoot(pickerPath);
  // Directories have a listing of their own, so a wildcard such as *.tre does not hide them. They
  // also go in first: once they reach kMaxEntries, no file gets in.
  for (const plat::DirEntry& e : plat::list_dir(pickerPath, "*.*")) {
    if (!e.is_dir || e.name == "." || (e.name == ".." && root)) continue;
    if (entries.size() < kMaxEntries) entries.push_back(MakeEntry(e.name, true));
  }
  // An empty wildcard lists directories only.
  if (!pickerWildcard.empty())
    for (const plat::DirEntry& e : plat::list_dir(pickerPath, pickerWildcard)) {
      if (e.is_dir) continue;
      if (entries.size() < kMaxEntries) entries.push_back(MakeEntry(e.name, false));
    }
  std::sort(entries.begin(), entries.end(), EntryBefore);
  return entries;
}

void UseColours(Colour fg, Colour bg, uint8_t intensity) {
  SetForeground(fg);
  SetBackground(bg);
  SetIntensity(intensity);
}

void UseFrameColours() {
  UseColours(menuColours.frameFg, menuColours.frameBg, menuColours.frameIntensity);
}
void UseItemColours() {
  UseColours(menuColours.itemFg, menuColours.itemBg, menuColours.itemIntensity);
}

// The end of a text that is wider than its field, after a mark.
std::string Fitted(const std::string& text, size_t room) {
  if (text.size() <= room) return text;
  // With room 68, a text of 80 characters becomes the mark and its last 65; room must be at least
  // 3.
  return "..." + text.substr(text.size() - (room - 3));
}

void DrawFrameAndHeader() {
  UseFrameColours();
  DrawFrame(2, 1, 78, 14, 1);
  WriteAt(2, 3, "\xC7" + std::string(75, '\xC4') + "\xB6");
  WriteAt(3, 1, " Command: Drive   WildCard   View file ");
  // The columns of D, W and V in the line just written: it starts at column 3 and D has index 10,
  // which gives 13.
  for (int16_t col : {13, 21, 32}) {
    if (colourScreen)
      SetAttributes(col, 1, 1, Colour::Red, menuColours.frameBg, 1, 1);
    else
      SetAttributes(col, 1, 1, Colour::White, menuColours.frameBg, 0, 1);
  }
  WriteAt(58, 14, " Hit F1 for help ");
  UseItemColours();
  ClearAt(3, 2, 75);
  WriteAt(4, 2, "Path: ");
  WriteAt(10, 2, Fitted(pickerPath + pickerWildcard, 68));
}

// Runs inside the menu's key loop, with the menu's window and colours in force, so these and the
// screen are saved first and put back in reverse order.
void HelpWindow() {
  PushAttribute();
  PushWindow();
  SaveScreen();
  FullScreenWindow();
  UseColours(Colour::Black, Colour::White, 1);
  DrawFrame(23, 8, 56, 16, 1);
  WriteAt(45, 16, " Hit Esc ");
  SetWindow(24, 9, 55, 15);
  ClearWindow();
  static const char* const kLines[] = {" \x1B,\x1A,\x18,\x19  : Move cursor",
                                       "PgUp,PgDn : Jump cursor",
                                       "  Enter   : Enter selection",
                                       "   Esc    : Cancel",
                                       "    D     : Change drive",
                                       "    W     : Set wildcard",
                                       "    V     : View file"};
  int16_t row = 0;
  for (const char* line : kLines) WriteAt(1, row++, line);
  while (ReadKey().scan != kEsc) {
  }
  RestoreScreen();
  PopWindow();
  PopAttribute();
}

// PopupMenu calls this for each key before acting on it; item counts from 1. V is not an exit key,
// so the list is still open after ViewFile returns.
void PickerKeyHook(uint8_t scan, uint16_t item) {
  if (scan == kF1) {
    HelpWindow();
  } else if (scan == kScanV && shownEntries != nullptr && item >= 1 &&
             item <= shownEntries->size()) {
    const Entry& e = (*shownEntries)[item - 1];
    if (!e.dir) ViewFile(pickerPath + e.name);
  }
}

void DriveMenu() {
  std::vector<int> drives;
  std::string labels;
  menuExitKeys.reset();
  for (int d = 0; d < 26; ++d) {
    if (!plat::drive_exists(d)) continue;
    drives.push_back(d);
    const char letter = static_cast<char>('A' + d);
    labels += std::string{letter, ':', '\0'};
    menuExitKeys.set(static_cast<uint8_t>(letter));
    menuExitKeys.set(static_cast<uint8_t>(std::tolower(letter)));
  }
  int drive = plat::current_drive();
  if (!drives.empty()) {
    const auto count = static_cast<uint16_t>(drives.size());
    // Up to twelve drives a row: 5 drives give one row of 5, 14 give two rows of 12 places.
    const int16_t res = PopupMenu(labels.data(), 3, count, 4, 10, 18, count / 12 + 1,
                                  std::min<uint16_t>(count, 12), 1);
    if (res > 0) drive = drives[res - 1];
    // A typed letter ends the menu with -1 and is left in menuLastKey: 'c' gives drive 2. After 0
    // the current drive stands.
    if (res < 0) drive = std::toupper(menuLastKey) - 'A';
  }
  menuExitKeys.reset();
  const std::string dir = plat::drive_dir(drive);
  if (!dir.empty()) pickerPath = dir.back() == '/' ? dir : dir + '/';
  SetBackground(Colour::Black);
  for (int16_t r = 17; r <= 20; ++r) ClearAt(9, r, 71);
}

// EditLine takes its field from the cursor position and changes pickerWildcard only on Enter; the
// next pass of FilePicker then lists with it.
void WildcardEditor() {
  UseFrameColours();
  DrawFrame(9, 17, 22, 19, 1);
  UseItemColours();
  SetIntensity(0);
  ClearAt(10, 18, kWildcardCapacity);
  GotoXY(10, 18);
  EditLine(pickerWildcard, kWildcardCapacity);
  SetBackground(Colour::Black);
  SetIntensity(1);
  for (int16_t r = 17; r <= 19; ++r) ClearAt(9, r, 15);
}

// Takes the place of the menu when there is nothing to list. Only W and D lead out, as they can
// change what the next pass finds; Esc is ignored here.
void NotFound() {
  DrawFrameAndHeader();
  UseItemColours();
  SetWindow(3, 4, 77, 13);
  ClearWindow();
  FullScreenWindow();
  UseColours(Colour::Red, menuColours.itemBg, 0);
  WriteAt(4, 4, "******* File Not Found !!! *******         ");
  WriteAt(8, 6, "Change Drive or set WildCard properly !");
  for (;;) {
    const uint8_t scan = ReadKey().scan;
    if (scan == kScanW) return WildcardEditor();
    if (scan == kScanD) return DriveMenu();
  }
}

// A chosen file is handed on only when it can be read.
bool CanOpen(const std::string& path) {
  std::FILE* f = plat::open_file(path, "rb");
  if (f == nullptr) return false;
  // An empty file gives EOF without an error and passes; a stream that opens but cannot be read
  // fails here.
  const int c = std::fgetc(f);
  const bool ok = !(c == EOF && std::ferror(f));
  std::fclose(f);
  return ok;
}

void CannotOpen(const std::string& path) {
  PushAttribute();
  SaveScreen();
  UseFrameColours();
  DrawFrame(8, 8, 71, 12, 1);
  WriteAt(60, 12, " Hit a key ");
  UseColours(colourScreen ? Colour::Red : Colour::White, menuColours.frameBg, 0);
  ClearAt(9, 9, 62);
  ClearAt(9, 11, 62);
  ClearAt(9, 10, 62);
  WriteAt(10, 10, "Cannot open file " + Fitted(path, 43));
  ReadKey();
  RestoreScreen();
  PopAttribute();
}

void LeaveDirectory() {
  if (pickerPath.size() < 2) return;
  // The search starts before the closing slash: "/home/docs/" is cut after index 5 and becomes
  // "/home/".
  const size_t cut = pickerPath.rfind('/', pickerPath.size() - 2);
  if (cut != std::string::npos) pickerPath.resize(cut + 1);
}

}  // namespace

void InitFilePicker() {
  pickerPath = plat::current_dir();
  if (pickerPath.empty() || pickerPath.back() != '/') pickerPath += '/';
}

std::string GlimdarTitleLine() {
  std::string line = "  GLIMDAR ver. 2.01";
  const std::string credit = kCredit;
  if (line.size() + credit.size() < kTitleWidth)
    line.append(kTitleWidth - line.size() - credit.size(), ' ');
  return (line + credit).substr(0, kTitleWidth);
}

void FilePicker(std::string& result) {
  if (pickerPath.empty()) InitFilePicker();
  const int startDrive = plat::current_drive();
  PushAttribute();
  SaveScreen();
  SaveCursor();
  PushWindow();
  FullScreenWindow();
  ClearWindow();
  UseColours(Colour::White, Colour::Black, 1);
  WriteAt(0, 0, pickerTitle);
  WriteAt(0, 24, pickerFootLine);

  for (;;) {
    const std::vector<Entry> entries = CollectEntries();
    // PopupMenu returns 0 for an empty list, which would be taken for Esc below and end the
    // program.
    if (entries.empty()) {
      NotFound();
      continue;
    }
    DrawFrameAndHeader();
    std::string block;
    block.reserve(entries.size() * kEntrySize);
    for (const Entry& e : entries) block.append(e.text.data(), kEntrySize);
    menuExitKeys.reset();
    for (char k : {'D', 'W', 'd', 'w'}) menuExitKeys.set(static_cast<uint8_t>(k));
    // Set on every pass, since PopupMenu clears the hook when it returns.
    menuKeyHook = PickerKeyHook;
    // Points at this pass's list, so it must be cleared before entries goes out of scope.
    shownEntries = &entries;
    // Five columns of 15 from column 3 and ten rows from row 4 fill the inside of the frame
    // already drawn, hence style 0. The menu keeps pointers into block, which must live until it
    // returns.
    const int16_t res = PopupMenu(block.data(), kEntrySize, static_cast<uint16_t>(entries.size()),
                                  15, 3, 4, 10, 5, 0);
    shownEntries = nullptr;
    menuExitKeys.reset();
    if (res == 0) {
      RestoreCursor();
      RestoreScreen();
      // Control must not come back from here: with res 0 the code below would index entries at -1.
      plat::exit_program(1);
    }
    if (res < 0) {
      if (std::toupper(menuLastKey) == 'D')
        DriveMenu();
      else
        WildcardEditor();
      continue;
    }
    const Entry& chosen = entries[res - 1];
    if (chosen.dir) {
      if (chosen.name == "..")
        LeaveDirectory();
      else
        pickerPath += chosen.name + '/';
      continue;
    }
    const std::string path = pickerPath + chosen.name;
    if (CanOpen(path)) {
      result = path;
      break;
    }
    CannotOpen(path);
  }
  plat::set_drive(startDrive);
  PopWindow();
  RestoreCursor();
  RestoreScreen();
  PopAttribute();
}

}  // namespace glimdar
