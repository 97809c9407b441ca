#include "praxol/tree_export.h"

#include <cmath>
#include <cstdio>

#include "newick/newick_writer.h"
#include "platform/path_names.h"
#include "platform/platform.h"
#include "praxol/utf8_text.h"

namespace praxol {

namespace {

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

std::string newick_text(const Report& r, const std::vector<double>& support) {
  nwk::Tree t;
  t.names = r.names;
  for (std::size_t k = 0; k < r.branches.size(); ++k) {
    const ReportBranch& b = r.branches[k];
    nwk::Branch w;
    w.child = b.child;
    w.parent = b.parent;
    w.length = b.length;
    w.se = b.se;
    w.conf = b.conf;
    switch (b.kind) {
      case ConfKind::Level:
        w.support = nwk::Support::Level;
        break;
      case ConfKind::Roughly:
        w.support = nwk::Support::Roughly;
        break;
      case ConfKind::Unknown:
        w.support = nwk::Support::Unknown;
        break;
      default:
        w.support = nwk::Support::NotTested;
    }
    if (k < support.size() && support[k] >= 0.0) w.boot = static_cast<int>(std::lround(support[k]));
    t.branches.push_back(w);
  }
  return nwk::newick_text(t);
}

std::string newick_path(const std::string& report_path) {
  return plat::replace_extension(report_path, "nwk");
}

bool write_newick(const std::string& path, const std::string& text) {
  return plat::write_whole_file(path, text, nullptr);
}

bool append_picture(const std::string& path, const std::string& title, const Phylogram& pg,
                    std::string* why) {
  std::string text = name_to_utf8(title) + "\n\n";
  for (int y = 0; y < pg.height; ++y) text += picture_row(pg, y) + "\n";
  text += "\n";
  return plat::append_lines(path, text, why);
}

}  // namespace praxol
