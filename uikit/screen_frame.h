// Screen frame, palette, framed boxes, questions and the out-of-memory prompt.
// Kit coordinates are 1-based: column 1-80, row 1-25, column first.
#pragma once

#include <cstdint>
#include <string_view>

namespace kit {

// The byte that is never shown and gives the next character the highlight
// colour (a menu item's hot letter).
constexpr char kMarker = 7;

// The slots of a palette, by what they colour; the slots between are unused.
namespace pal {
inline constexpr int kBoxText = 0;     // boxes of TextScreen (the picker's frame)
inline constexpr int kMenuText = 1;    // menu box and its unselected items
inline constexpr int kWarning = 2;     // warning boxes, text and marked letters alike
inline constexpr int kShadow = 3;      // shadow colour handed to txt_scre
inline constexpr int kMenuBar = 4;     // the menu's selection bar
inline constexpr int kMarked = 5;      // marked letters, menu titles, TextScreen's special
inline constexpr int kBarMarked = 6;   // a marked letter on the selection bar
inline constexpr int kBackground = 7;  // the pattern behind everything
inline constexpr int kBanner = 13;     // the top and bottom lines
inline constexpr int kBannerMarked = 14;
inline constexpr int kPickerText = 16;  // the picker's frame, texts and files
inline constexpr int kPickerDirectory = 17;
inline constexpr int kPickerFileBar = 18;       // a file under the bar
inline constexpr int kPickerDirectoryBar = 19;  // a directory under the bar
inline constexpr int kPickerMarked = 20;        // the label's letters and the scroll arrows
inline constexpr int kSlots = 29;
}  // namespace pal

// The colour and monochrome palettes; COLORS points at the active one.
extern uint8_t POLYCOLORS[pal::kSlots];
extern uint8_t MONOCOLORS[pal::kSlots];
extern uint8_t* COLORS;

// Colours of the box drawn last.
extern int text_clr;
extern int special_clr;
extern int shadow_clr;

// Package credit, every byte stored as its code plus one, '$' a line break.
extern char COPY_RIGHT[64];

void initial(std::string_view Mot, std::string_view Upper, std::string_view Down);
void Motif(std::string_view motif);
void Text(int x, int y, std::string_view t, int color);
void ch_color(int x, int y, int x1, int color);

// 0 drawn, 1 no memory.
int BoxText(int x, int y, int x1, int y1, std::string_view text);
int Shadow(int x1, int y1, int x2, int y2);
int txt_scre(int x, int y, int x1, int y1, std::string_view text, int te, int sh, int sp);
int TextScreen(int x, int y, int x1, int y1, std::string_view text);

// The answer: a key's character (or scan code when it is 0), or the mouse
// buttons that went down; 0 when there was no memory.
int WarningScreen(int x, int y, int x1, int y1, std::string_view text);

// type 0: yes/no, 1 yes, 2 left click, 0 no. Other types: acknowledge, 1.
int Asking(std::string_view Question, int type);
int Ask(std::string_view Question);  // 1 yes, 0 no
int OK(std::string_view Question);   // always 1

// Returns only when the user chooses to go on (N); Y ends the program.
void emergen();
void right();

// New cursor shape (start line high byte, end line low byte); the old one.
int cursor(int value);

// Console helpers in kit coordinates for programs that write text at the
// cursor (1-based column and row; colours 0-15 and 0-7).
void gotoxy(int x, int y);
void textcolor(int color);
void textbackground(int color);
void clrscr();

}  // namespace kit
