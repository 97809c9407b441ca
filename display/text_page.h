// The off-screen character page, larger than the screen, shown through a
// view rectangle of the 80 x 25 screen; writes go into the page and, where
// visible, onto the screen. The store grows when a page needs more cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "display/toolkit/screen.h"

namespace glimdar {

void OpenPage();
void ClosePage();
void ClearPage();
// Also opens the page when it is closed, so that a size set after the file
// viewer released the page is not reset by the next ClearPage.
void SetPageSize(uint16_t w, uint16_t h);
void SetViewWindow(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1);
void SetOrigin(uint16_t x, uint16_t y);
void GetOrigin(uint16_t& x, uint16_t& y);
void ScrollTo(uint16_t x, uint16_t y);
void ScrollUp(uint16_t n);
void ScrollDown(uint16_t n);
void ScrollLeft(uint16_t n);
void ScrollRight(uint16_t n);
void RedrawView();

// Rows at or below the page height are ignored.
void PutText(uint16_t column, uint16_t row, std::string_view text);
void PutFixed(uint16_t column, uint16_t row, double value, uint16_t width, uint16_t decimals);
char CharAt(uint16_t column, uint16_t row);  // blank outside the page

// Rows y0..y1, columns x0..x1 (cut at the page), CR LF after each.
std::string PageLines(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1);
// Appends PageLines with one write. False, with *why naming the file and the
// reason, when it cannot be written; the file then keeps what it had.
bool AppendPageToFile(const std::string& name, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1,
                      std::string* why);

void SetPageForeground(Colour c);
void SetPageBackground(Colour c);
void SetPageBright(uint8_t v);  // 0 bright, 1 normal
void SetPageBlink(uint8_t v);   // 0 blink, 1 steady
uint8_t PageAttribute();
void SetPageAttribute(uint8_t attr);  // as saved with PageAttribute

// The package's fixed-point form: rounded half up to `decimals` places (from
// at most 15 significant digits), right-aligned in at least `width` cells.
std::string FormatFixed(double value, uint16_t width, uint16_t decimals);

// Read-only view of the module state, for the layout and for tests.
struct PageState {
  bool open = false;
  uint16_t width = 0, height = 0;
  uint16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  uint16_t originX = 0, originY = 0;
  uint8_t attribute = 7;
};
PageState PageInfo();

}  // namespace glimdar
