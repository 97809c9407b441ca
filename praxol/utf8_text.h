// Text for the files praxol writes in UTF-8: the drawing's code page 437,
// the names as the alignment has them, and the escapes of XML.
#pragma once

#include <string>
#include <string_view>

namespace praxol {

// Every byte a code page 437 glyph.
std::string cp437_text_to_utf8(std::string_view cp437);

// A name from a report: its valid UTF-8 kept, any other byte read as code
// page 437 (the package's own code page), control characters as blanks.
std::string name_to_utf8(std::string_view bytes);

// &, <, >, " and ' as entities.
std::string xml_escape(std::string_view utf8);

}  // namespace praxol
