// The text-screen module of glimdar: direct output into video memory through
// a clipping window, a current attribute and cursor, and save stacks for the
// screen, cursor, window and attribute. Coordinates are 0-based.
#pragma once

#include <cstdint>
#include <string_view>

namespace glimdar {

enum class Colour : uint8_t { Black, Blue, Red, Magenta, Green, Cyan, Brown, White };

// The text-attribute colour number of a Colour (0, 1, 4, 5, 2, 3, 6, 7).
uint8_t ColourCode(Colour c);

// Colours may be used; false on monochrome modes and with the /M option.
extern bool colourScreen;

// Reads the video mode, looks for the monochrome option on the command line
// (an argument beginning "/M", "/m", "[M" or "[m"), clears the screen and
// resets window, attribute, cursor and stacks; fills screenOps.
void InitScreen(int argc, char** argv);

// ---- attribute and cursor ----
void SetForeground(Colour c);
void SetBackground(Colour c);
void SetIntensity(uint8_t v);  // 0 bright, 1 normal
void SetBlink(uint8_t v);      // 0 blink, 1 steady
uint8_t CurrentAttribute();
void SetAttribute(uint8_t attr);
void PushAttribute();
void PopAttribute();

void SetCursorType(uint8_t t);  // 0 block, 1 as found at start, 2 hidden
void SaveCursor();
void RestoreCursor();
void GotoXY(int16_t column, int16_t row);       // relative to the window
void GetCursor(int16_t& column, int16_t& row);  // absolute
void CursorUp(uint16_t n);
void CursorDown(uint16_t n);
void CursorRight(uint16_t n);
void CursorLeft(uint16_t n);

// ---- windows and whole screen ----
struct WindowBounds {
  int16_t left = 0, right = 79, top = 0, bottom = 24;
};
WindowBounds CurrentWindow();
void SetWindow(int16_t left, int16_t top, int16_t right, int16_t bottom);  // absolute
void FullScreenWindow();
void PushWindow();
void PopWindow();
void SaveScreen();
void RestoreScreen();

// ---- output and clearing (current attribute; clearing writes code 0) ----
void WriteAt(int16_t column, int16_t row, std::string_view text);  // relative
void ClearWindow();
void ClearToLineEnd();
void ClearToLineStart();
void ClearLine();
void ClearAtCursor(uint16_t n);
void ClearAt(int16_t column, int16_t row, uint16_t n);  // relative
void ScrollWindowUp(uint16_t n);
void ScrollWindowDown(uint16_t n);
void ScrollWindowLeft(uint16_t n);
void ScrollWindowRight(uint16_t n);
// Intensity flag 0 adds bit 3, blink flag 0 adds bit 7; colour codes are used
// even on monochrome screens.
void SetAttributes(int16_t column, int16_t row, uint16_t n, Colour fg, Colour bg, uint8_t intensity,
                   uint8_t blink);
// Style 1 double lines, any other single; shadow below and to the right.
void DrawFrame(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t style);
void Beep(uint16_t n);

// The twenty operations other modules reach through a table.
struct ScreenOperations {
  void (*SetForeground)(Colour);
  void (*SetBackground)(Colour);
  void (*SetIntensity)(uint8_t);
  void (*SetBlink)(uint8_t);
  void (*NoOperation)();
  void (*SetCursorType)(uint8_t);
  void (*CursorUp)(uint16_t);
  void (*CursorDown)(uint16_t);
  void (*CursorRight)(uint16_t);
  void (*CursorLeft)(uint16_t);
  void (*ClearWindow)();
  void (*ClearToLineEnd)();
  void (*ClearToLineStart)();
  void (*ClearLine)();
  void (*ClearAtCursor)(uint16_t);
  void (*ClearAt)(int16_t, int16_t, uint16_t);
  void (*ScrollWindowUp)(uint16_t);
  void (*ScrollWindowDown)(uint16_t);
  void (*ScrollWindowRight)(uint16_t);
  void (*ScrollWindowLeft)(uint16_t);
};
extern ScreenOperations screenOps;

}  // namespace glimdar
