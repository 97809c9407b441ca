// Code page 437 and Unicode, both ways.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// The glyph of a code-page-437 byte; code 0 is a blank.
char32_t cp437_to_unicode(uint8_t ch);
// The same glyph as UTF-8 text.
std::string cp437_to_utf8(uint8_t ch);
// The byte showing this character, or -1 when code page 437 has none.
int unicode_to_cp437(char32_t u);
// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t u);

}  // namespace plat
