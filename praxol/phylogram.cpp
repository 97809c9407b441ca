#include "praxol/phylogram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace praxol {

namespace {

bool has_whisker(const ReportBranch& b) {
  return (b.kind == ConfKind::Level || b.kind == ConfKind::Roughly) && b.se > 0.0;
}

std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

std::string number_text(double v) {
  return fmt("%.6f", v);
}

// A scale value with just the decimals it needs (0.05, 2, 0.001).
std::string bar_text(double v) {
  int decimals = 0;
  while (decimals < 9 &&
         std::fabs(v * std::pow(10.0, decimals) - std::round(v * std::pow(10.0, decimals))) >
             1e-9 * std::pow(10.0, decimals))
    ++decimals;
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

std::string branch_name(const Report& r, int k) {
  const ReportBranch& b = r.branches[k];
  std::string s = "branch " + std::to_string(b.child);
  if (b.child <= r.n) s += " (" + r.names[b.child - 1] + ")";
  return s;
}

struct Text {
  int col, row;
  std::string text;
  uint8_t attr;
};

// Lines of at most `width` characters from words.
std::vector<std::string> wrap(const std::string& head, const std::vector<std::string>& items,
                              std::size_t width) {
  std::vector<std::string> lines{head};
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string piece = items[i] + (i + 1 < items.size() ? "," : "");
    if (lines.back().size() + 1 + piece.size() > width) lines.push_back("  ");
    if (lines.back().back() != ' ') lines.back() += ' ';
    lines.back() += piece;
  }
  return lines;
}

// A note in lines that fit the screen beside the page's first column: cut
// at blanks, the lines after the first indented; a word too long for a
// line is split.
std::vector<std::string> fold_note(const std::string& note, std::size_t width) {
  if (note.size() <= width) return {note};
  std::vector<std::string> lines{""};
  std::size_t at = 0;
  while (at < note.size()) {
    std::size_t end = note.find(' ', at);
    if (end == std::string::npos) end = note.size();
    std::string word = note.substr(at, end - at);
    at = end + 1;
    for (;;) {
      std::string& line = lines.back();
      const std::size_t gap = line.empty() || line == "  " ? 0 : 1;
      if (line.size() + gap + word.size() <= width) {
        if (gap) line += ' ';
        line += word;
        break;
      }
      if (line.size() > 2) {
        lines.push_back("  ");
        continue;
      }
      // A word longer than a whole line.
      const std::size_t take = width - line.size();
      line += word.substr(0, take);
      word.erase(0, take);
      lines.push_back("  ");
    }
  }
  return lines;
}

}  // namespace

std::string scale_bar_text(double v) {
  return bar_text(v);
}

std::string Phylogram::row_text(int row) const {
  std::string s;
  for (int c = 0; c < width; ++c) s += static_cast<char>(at(c, row).ch ? at(c, row).ch : ' ');
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

std::string confidence_label(const ReportBranch& b) {
  switch (b.kind) {
    case ConfKind::Level:
      return fmt("%.2f", b.conf);
    case ConfKind::Roughly:
      return "~" + fmt("%.2f", b.conf);
    case ConfKind::Unknown:
      return "?";
    default:
      return "";
  }
}

bool weak_branch(const ReportBranch& b, double threshold) {
  if (b.kind == ConfKind::Unknown) return true;
  if (b.kind == ConfKind::Level || b.kind == ConfKind::Roughly) return b.conf < threshold;
  return false;
}

double scale_bar_length(double max_depth) {
  if (!(max_depth > 0.0)) return 0.0;
  const double target = max_depth / 3.0;
  double p = std::pow(10.0, std::floor(std::log10(target)));
  double best = p;
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p <= target * (1 + 1e-12)) best = m * p;
  return best;
}

Phylogram draw_phylogram(const Report& r, const RootPlace& root, double threshold) {
  const RootedTree t = hang_tree(r, root);
  const int count = static_cast<int>(t.nodes.size());
  double max_depth = 0.0;
  for (const RNode& k : t.nodes) max_depth = std::max(max_depth, k.depth);
  Phylogram pg;
  pg.scale = max_depth > 0.0 ? kTreeWidth / max_depth : 0.0;

  // Columns: to scale from column 1 (column 0 holds the root's stub); an
  // interior node never shares its parent's column, or their joins would
  // overlap.
  std::vector<int> col(count, 1), parent(count, -1);
  for (int i = 0; i < count; ++i)
    for (int k : t.nodes[i].kids) parent[k] = i;
  for (int i = 1; i < count; ++i) {
    const int scaled = 1 + static_cast<int>(std::lround(t.nodes[i].depth * pg.scale));
    col[i] = std::max(scaled, col[parent[i]] + (t.nodes[i].kids.empty() ? 0 : 1));
  }
  // Rows: OTU k (in drawing order) on row 2k; an interior node on the free
  // row right below its first child's block.
  std::vector<int> row(count, 0), last(count, 0);
  {
    int tips = 0;
    std::vector<int> stack{0};
    std::vector<int> pre;
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      pre.push_back(v);
      const auto& kids = t.nodes[v].kids;
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
    for (int v : pre)
      if (t.nodes[v].kids.empty()) row[v] = last[v] = 2 * tips++;
    for (auto it = pre.rbegin(); it != pre.rend(); ++it) {
      const int v = *it;
      const auto& kids = t.nodes[v].kids;
      if (kids.empty()) continue;
      last[v] = last[kids.back()];
      row[v] = kids.size() == 1 ? row[kids[0]] : last[kids.front()] + 1;
    }
    pg.height = 2 * tips - 1;
  }
  std::vector<int> whisker(count, 0);
  for (int i = 1; i < count; ++i) {
    const RNode& k = t.nodes[i];
    if (!k.half && has_whisker(r.branches[k.branch])) {
      // A whisker wider than the whole tree says no more than one as wide.
      const double w = r.branches[k.branch].se * pg.scale;
      whisker[i] = w < kTreeWidth ? static_cast<int>(std::lround(w)) : kTreeWidth;
    }
  }

  // Texts right of the nodes: names and levels.
  std::vector<Text> texts;
  for (int i = 1; i < count; ++i) {
    const RNode& k = t.nodes[i];
    const ReportBranch& b = r.branches[k.branch];
    int c = col[i] + whisker[i] + 2;
    // The mark stands before a name, and a blank away from a level.
    if (!k.half && b.length < 0.0) {
      texts.push_back({c, row[i], "!", kMarkAttr});
      c += k.kids.empty() ? 1 : 2;
    }
    if (k.kids.empty()) {
      texts.push_back({c, row[i], r.names[k.node - 1], kNameAttr});
      c += static_cast<int>(r.names[k.node - 1].size()) + 2;
    }
    if (!k.half) texts.push_back({c, row[i], confidence_label(b), kLabelAttr});
  }

  // Notes under the scale bar.
  std::vector<std::string> notes;
  if (root.midpoint) {
    notes.push_back("Root: midpoint of the longest path, " + r.names[root.tip_a - 1] + " to " +
                    r.names[root.tip_b - 1] + " (" + number_text(root.longest) + ")");
  } else {
    notes.push_back("Root: middle of " + branch_name(r, root.branch) + " (chosen)");
  }
  if (root.branch >= 0) {
    const ReportBranch& b = r.branches[root.branch];
    std::string s = "Root branch, " + branch_name(r, root.branch) + ": " + number_text(b.length);
    if (has_whisker(b) || b.kind == ConfKind::Unknown) s += " \xF1 " + number_text(b.se);
    const std::string label = confidence_label(b);
    if (!label.empty()) s += ", confidence " + label;
    notes.push_back(s);
  } else {
    notes.push_back("Root: on node " + std::to_string(root.node));
  }
  std::vector<std::string> negatives;
  for (std::size_t k = 0; k < r.branches.size(); ++k)
    if (r.branches[k].length < 0.0)
      negatives.push_back(std::to_string(r.branches[k].child) + " (" +
                          number_text(r.branches[k].length) + ")");
  if (!negatives.empty())
    for (const std::string& s : wrap("Negative lengths drawn as zero (!):", negatives, kNoteWidth))
      notes.push_back(s);
  if (report_untested(r))
    notes.push_back("No standard errors in this report (not tested): no whiskers.");
  else
    notes.push_back("\xCD\xCD standard error   \xFA\xFA == confidence below " +
                    fmt("%.0f", threshold) + "%   numbers: confidence level %");

  {
    std::vector<std::string> folded;
    for (const std::string& note : notes)
      for (const std::string& line : fold_note(note, kNoteWidth)) folded.push_back(line);
    notes.swap(folded);
  }

  const int tree_rows = pg.height;
  const int bar_row = tree_rows + 1;
  pg.notes_top = bar_row + 2;
  pg.height = pg.notes_top + static_cast<int>(notes.size());
  int width = 80;
  for (const Text& x : texts) width = std::max(width, x.col + static_cast<int>(x.text.size()) + 1);
  for (int i = 0; i < count; ++i) width = std::max(width, col[i] + whisker[i] + 2);
  pg.width = width;
  pg.cells.assign(static_cast<std::size_t>(pg.width) * pg.height, plat::Cell{' ', kPageAttr});

  auto put = [&](int c, int y, uint8_t ch, uint8_t attr) {
    if (c >= 0 && c < pg.width && y >= 0 && y < pg.height) pg.at(c, y) = plat::Cell{ch, attr};
  };
  auto put_text = [&](int c, int y, const std::string& s, uint8_t attr) {
    for (std::size_t i = 0; i < s.size(); ++i)
      put(c + static_cast<int>(i), y, static_cast<uint8_t>(s[i]), attr);
  };

  // Lines of the branches, then the joins over them.
  for (int i = 1; i < count; ++i) {
    const RNode& k = t.nodes[i];
    const ReportBranch& b = r.branches[k.branch];
    const bool weak = weak_branch(b, threshold);
    const int from = col[parent[i]] + 1;
    const int to = k.kids.empty() ? col[i] : col[i] - 1;
    for (int c = from; c <= to; ++c)
      put(c, row[i], weak ? kWeakLine : kLine, weak ? kWeakAttr : kPageAttr);
    pg.segments.push_back({k.branch, row[i], from, std::max(from, to)});
    if (whisker[i] > 0) {
      for (int c = std::max(from, col[i] - whisker[i]); c <= col[i] + whisker[i]; ++c)
        put(c, row[i], weak ? kWeakWhisker : kWhisker, weak ? kWeakAttr : kWhiskerAttr);
    }
  }
  for (int i = 0; i < count; ++i) {
    const auto& kids = t.nodes[i].kids;
    if (kids.empty()) continue;
    const int c = col[i];
    const int top = row[kids.front()], bottom = row[kids.back()];
    for (int y = top; y <= bottom; ++y) put(c, y, kVertical, kPageAttr);
    for (int k : kids) put(c, row[k], kTee, kPageAttr);
    put(c, top, kTop, kPageAttr);
    put(c, bottom, kBottom, kPageAttr);
    if (kids.size() > 1)
      put(c, row[i], whisker[i] > 0 ? kWhiskerJoin : kJoin,
          whisker[i] > 0 ? kWhiskerAttr : kPageAttr);
  }
  put(0, row[0], kLine, kPageAttr);
  for (const Text& x : texts) put_text(x.col, x.row, x.text, x.attr);
  std::sort(pg.segments.begin(), pg.segments.end(), [](const Segment& a, const Segment& b) {
    return a.row != b.row ? a.row < b.row : a.from < b.from;
  });

  if (max_depth > 0.0) {
    const double len = scale_bar_length(max_depth);
    const int cells = std::max(1, static_cast<int>(std::lround(len * pg.scale)));
    put(1, bar_row, kTee, kPageAttr);
    for (int c = 2; c < 1 + cells; ++c) put(c, bar_row, kLine, kPageAttr);
    put(1 + cells, bar_row, kJoin, kPageAttr);
    put_text(3 + cells, bar_row, bar_text(len), kPageAttr);
  } else {
    put_text(1, bar_row, "All branch lengths are zero.", kPageAttr);
  }
  for (std::size_t i = 0; i < notes.size(); ++i)
    put_text(1, bar_row + 2 + static_cast<int>(i), notes[i], kPageAttr);
  return pg;
}

}  // namespace praxol
