// Helpers of the picture and page tests: XML and HTML read back by
// libxml2, PNG files decoded with zlib, outside tools found on PATH.
#pragma once

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace picture_test {

// Frees the whole tree at once, so every xmlNode pointer taken from a Doc is valid only while that
// Doc lives.
struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// Strict XML: any error of well-formedness (an unescaped '&', bad UTF-8)
// gives no document.
inline Doc parse_xml(const std::string& text) {
  // A failed parse returns null, which makes the Doc test false; NONET keeps the parser from
  // fetching anything over the network.
  return Doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "picture.svg", "UTF-8",
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// The HTML parser repairs broken markup, so a document here does not prove the page well-formed as
// parse_xml does.
inline Doc parse_html(const std::string& text) {
  return Doc(htmlReadMemory(text.data(), static_cast<int>(text.size()), "page.html", "UTF-8",
                            HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
}

// A missing attribute and an empty one both give ""; has_attr tells them apart. xmlGetProp returns
// an allocated copy, which must be freed after it is copied.
inline std::string attr(const xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (!v) return "";
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

inline bool has_attr(const xmlNode* n, const char* name) {
  return xmlHasProp(n, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

// A missing or non-numeric attribute gives 0, and text after the number is ignored: "12px" gives
// 12.
inline double num_attr(const xmlNode* n, const char* name) {
  return std::strtod(attr(n, name).c_str(), nullptr);
}

// Joins the text of all descendants, so a cell holding two links gives the text of both.
inline std::string text_of(const xmlNode* n) {
  xmlChar* v = xmlNodeGetContent(n);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

inline std::string name_of(const xmlNode* n) {
  return reinterpret_cast<const char*>(n->name);
}

// Every element under n, in document order.
inline void elements(xmlNode* n, std::vector<xmlNode*>& out) {
  // The walk starts at n itself and goes on through its later siblings. Pass n->children to get
  // only the descendants; all_elements passes the root and so gets the root as well.
  for (xmlNode* c = n; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    out.push_back(c);
    elements(c->children, out);
  }
}

inline std::vector<xmlNode*> all_elements(const Doc& d) {
  std::vector<xmlNode*> out;
  elements(xmlDocGetRootElement(d.get()), out);
  return out;
}

// With duplicate ids the first in document order wins; null when there is none.
inline xmlNode* by_id(const Doc& d, const std::string& id) {
  for (xmlNode* n : all_elements(d))
    if (attr(n, "id") == id) return n;
  return nullptr;
}

// ---- PNG -----------------------------------------------------------------

struct Png {
  // Stays false on every early return of read_png, where width and height may already be filled
  // in; check it before using the rest.
  bool ok = false;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, after unfiltering
};

// Big-endian, as PNG stores its numbers: 00 00 03 E8 gives 1000. The uint8_t casts stop a signed
// char from spreading its sign bit over the higher bytes. The caller must make sure four bytes are
// there.
inline uint32_t be32(const std::string& s, std::size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

// 8-bit RGB or RGBA, not interlaced: what the renderers here write.
inline Png read_png(const std::string& file) {
  Png p;
  // 33 bytes are the 8 of the signature and the 25 of a complete IHDR chunk.
  if (file.size() < 33 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return p;
  std::string idat;
  int depth = 0, colour = 0, interlace = 0;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the steps of 12 +
  // len.
  for (std::size_t at = 8; at + 8 <= file.size();) {
    const uint32_t len = be32(file, at);
    const std::string type = file.substr(at + 4, 4);
    if (at + 12 + len > file.size()) return p;
    if (type == "IHDR") {
      p.width = be32(file, at + 8);
      p.height = be32(file, at + 12);
      depth = uint8_t(file[at + 16]);
      colour = uint8_t(file[at + 17]);
      interlace = uint8_t(file[at + 20]);
    } else if (type == "IDAT") {
      // The IDAT chunks are slices of one zlib stream, so they are joined before inflating.
      idat += file.substr(at + 8, len);
    }
    at += 12 + len;
  }
  if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0) return p;
  const std::size_t bpp = colour == 6 ? 4 : 3, stride = p.width * bpp;
  // Each row is preceded by its filter byte: an RGB row 1000 pixels wide takes 3001 bytes.
  std::vector<uint8_t> raw((stride + 1) * p.height);
  uLongf got = raw.size();
  // The inflated size must match exactly: a short stream fails the comparison, a longer one makes
  // uncompress return an error.
  if (uncompress(raw.data(), &got, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) !=
          Z_OK ||
      got != raw.size())
    return p;
  // The row above the first one counts as zeros.
  std::vector<uint8_t> prev(stride, 0), cur(stride);
  for (uint32_t y = 0; y < p.height; ++y) {
    const uint8_t filter = raw[y * (stride + 1)];
    const uint8_t* line = &raw[y * (stride + 1) + 1];
    for (std::size_t i = 0; i < stride; ++i) {
      // a is the same byte of the pixel to the left, b of the one above, c of the one above left;
      // beyond the left edge a and c are 0.
      const int a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      int v = line[i];
      switch (filter) {
        case 1:
          v += a;
          break;
        case 2:
          v += b;
          break;
        case 3:
          v += (a + b) / 2;
          break;
        case 4: {
          // Paeth: picks whichever of a, b and c is nearest to a + b - c, ties going to a, then b.
          // With a = 10, b = 20, c = 12 the target is 18, the distances are 8, 2 and 6, and b is
          // added.
          const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
          v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
      }
      // Filter sums wrap modulo 256: 250 + 10 is stored as 4.
      cur[i] = static_cast<uint8_t>(v);
    }
    for (uint32_t x = 0; x < p.width; ++x) {
      // Transparent pixels count as white paper.
      const uint8_t alpha = bpp == 4 ? cur[x * 4 + 3] : 255;
      // Blends over white: black with alpha 128 becomes 127, and alpha 0 gives 255 whatever the
      // colour.
      for (int k = 0; k < 3; ++k)
        p.rgb.push_back(
            static_cast<uint8_t>((cur[x * bpp + k] * alpha + 255 * (255 - alpha)) / 255));
    }
    // The finished row becomes the row above; the old buffer is overwritten from left to right
    // before a reads it.
    prev.swap(cur);
  }
  p.ok = true;
  return p;
}

// Pixels clearly darker than white paper.
inline std::size_t dark_pixels(const Png& p) {
  // Dark means a channel mean below 128, so pure red (sum 255) counts and (200, 200, 0) with 400
  // does not.
  std::size_t n = 0;
  for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3)
    if (p.rgb[i] + p.rgb[i + 1] + p.rgb[i + 2] < 3 * 128) ++n;
  return n;
}

// ---- outside tools ---------------------------------------------------------

inline std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry stands for the current folder, as in the shell.
    const std::string full = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(full.c_str(), X_OK) == 0) return full;
  }
  return "";
}

// A tool that is missing fails the test in CI (the dependency script
// installs it there) and is reported loudly elsewhere.
#define REQUIRE_TOOL(var, name)                                                                 \
  const std::string var = picture_test::find_on_path(name);                                     \
  if (var.empty()) {                                                                            \
    if (std::getenv("CI")) FAIL() << name << " is not installed (scripts/install-deps.sh)";     \
    std::fprintf(stderr,                                                                        \
                 "\n*** NOT RUN: %s is not on PATH; scripts/install-deps.sh installs it ***\n", \
                 name);                                                                         \
    GTEST_SKIP() << name << " is not installed";                                                \
  }

// Runs a shell command; its standard output, and the exit status in *status.
inline std::string run_output(const std::string& cmd, int* status) {
  std::string out;
  // The command goes through the shell, so callers must quote paths themselves.
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
  // The pipe has been read to its end by now, so the child cannot block on a full pipe while
  // pclose waits for it. A child ended by a signal gives status -1, as a failed popen does.
  const int raw = ::pclose(p);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

}  // namespace picture_test
