/*
 * Turns report bytes into UTF-8 and escapes UTF-8 for XML. A name is scanned left to right: a
 * sequence that utf8_length accepts is copied whole, and a high byte it refuses goes through the
 * code page 437 table. Escaping comes last, on text already converted.
 */
#include "praxol/utf8_text.h"

#include <cstdint>

#include "platform/cp437_table.h"

namespace praxol {

namespace {

// Length of the valid UTF-8 sequence starting at `at` (overlong forms,
// surrogates and code points past U+10FFFF refused), 0 when none.
std::size_t utf8_length(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t c = byte(at);
  std::size_t n = 0;
  char32_t cp = 0;
  // 0xC0 and 0xC1 could lead only overlong forms, so two-byte leads start at 0xC2.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past a sequence cut off at the end.
  if (at + n > s.size()) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  // E0 80 AF decodes to 0x2F, below 0x800, and is refused.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return n;
}

}  // namespace

std::string cp437_text_to_utf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) out += plat::cp437_to_utf8(static_cast<uint8_t>(c));
  return out;
}

std::string name_to_utf8(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const uint8_t c = static_cast<uint8_t>(bytes[i]);
    if (c < 0x20 || c == 0x7F) {
      out += ' ';
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t n = utf8_length(bytes, i)) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      // Only this byte is consumed, so a valid sequence starting at the next one is still found.
      out += plat::cp437_to_utf8(c);
      ++i;
    }
  }
  return out;
}

std::string xml_escape(std::string_view utf8) {
  std::string out;
  // Going byte by byte is enough: every byte of a multi-byte character is 0x80 or above and
  // matches no case.
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace praxol
