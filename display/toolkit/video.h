// The three routines that touch video memory (the platform's cell array).
#pragma once

#include <cstdint>
#include <string_view>

namespace glimdar {

// Writes text from (column, row) in attr until a zero byte, max cells or the
// text's end; returns the column after the last character and puts the
// hardware cursor there.
int16_t VideoWrite(int16_t column, int16_t row, std::string_view text, uint16_t max, uint8_t attr);
void VideoSetAttributes(int16_t column, int16_t row, uint16_t n, uint8_t attr);
void VideoClear(int16_t column, int16_t row, uint16_t n, uint8_t attr);

}  // namespace glimdar
