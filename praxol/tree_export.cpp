#include "praxol/tree_export.h"

#include <cstdio>
#include <string_view>

#include "platform/platform.h"
#include "praxol/utf8_text.h"
#include "uikit/input.h"

namespace praxol {

namespace {

// Shortest form of the report's six decimals: 0.012300 gives 0.0123.
std::string short_number(double v) {
  char b[512];
  std::snprintf(b, sizeof b, "%.6f", v);
  std::string s = b;
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::string comment(const ReportBranch& b) {
  switch (b.kind) {
    case ConfKind::Level:
    case ConfKind::Roughly: {
      char c[32];
      std::snprintf(c, sizeof c, "%.2f", b.conf);
      return "[&se=" + short_number(b.se) + ",conf=" + c + "]";
    }
    case ConfKind::Unknown:
      return "[&se=" + short_number(b.se) + "]";
    default:
      return "";
  }
}

bool write_all(const std::string& path, const char* mode, const std::string& text, bool crlf) {
  std::FILE* f = plat::open_file(path, mode);
  if (!f) return false;
  std::string bytes;
  for (char c : text) {
    if (c == '\n' && crlf) bytes += '\r';
    bytes += c;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

// A page row in UTF-8: the names' cells hold the report's own bytes, the
// rest code page 437. The notes quote names among their words; their own
// characters (0xCD 0xCD, 0xFA 0xFA, 0xF1 and a blank) never form UTF-8, so
// what does is a name's.
std::string picture_row(const Phylogram& pg, int row) {
  if (row >= pg.notes_top) return name_to_utf8(pg.row_text(row));
  std::string out, name;
  auto end_name = [&] {
    out += name_to_utf8(name);
    name.clear();
  };
  for (int c = 0; c < pg.width; ++c) {
    const plat::Cell& cell = pg.at(c, row);
    if (cell.attr == kNameAttr) {
      name += static_cast<char>(cell.ch);
      continue;
    }
    end_name();
    out += cp437_text_to_utf8(std::string(1, static_cast<char>(cell.ch ? cell.ch : ' ')));
  }
  end_name();
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

}  // namespace

std::string newick_name(const std::string& name) {
  bool quote = name.empty();
  for (unsigned char c : name)
    if (c <= ' ' || c >= 0x7F ||
        std::string_view("()[]':;,_").find(static_cast<char>(c)) != std::string_view::npos)
      quote = true;
  if (!quote) return name;
  std::string q = "'";
  for (char c : name) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

std::string newick_text(const Report& r, const RootPlace& root) {
  const RootedTree t = hang_tree(r, root);
  // Lengths as the report has them; only the branch that holds the root is
  // split, in the drawn proportion.
  auto length_of = [&](const RNode& k) {
    const ReportBranch& b = r.branches[k.branch];
    if (!k.half) return b.length;
    const double drawn = drawn_length(b);
    return drawn > 0.0 ? k.length : b.length / 2.0;
  };
  std::string out;
  // Iterative walk: (node, next child to visit).
  std::vector<std::pair<int, std::size_t>> stack{{0, 0}};
  while (!stack.empty()) {
    auto& [v, next] = stack.back();
    const RNode& k = t.nodes[v];
    if (!k.kids.empty() && next == 0) out += '(';
    if (next < k.kids.size()) {
      if (next > 0) out += ',';
      const int child = k.kids[next++];
      stack.push_back({child, 0});
      continue;
    }
    if (!k.kids.empty()) out += ')';
    if (v != 0) {
      if (k.kids.empty()) out += newick_name(r.names[k.node - 1]);
      out += comment(r.branches[k.branch]);
      out += ':' + short_number(length_of(k));
    }
    stack.pop_back();
  }
  return out + ";";
}

std::string newick_path(const std::string& report_path) {
  std::string p = report_path;
  kit::filnam(p, "nwk");
  return p;
}

bool write_newick(const std::string& path, const std::string& text) {
  return write_all(path, "wb", text + "\n", true);
}

bool append_picture(const std::string& path, const std::string& title, const Phylogram& pg,
                    std::string* why) {
  std::string text = name_to_utf8(title) + "\n\n";
  for (int y = 0; y < pg.height; ++y) text += picture_row(pg, y) + "\n";
  text += "\n";
  return plat::append_lines(path, text, why);
}

}  // namespace praxol
