/*
 * Draws a rooted report tree into a page of code page 437 cells. lay_out comes first and gives
 * every node a column, a row and a whisker; the texts and notes are collected next, because
 * size_page needs them to fix the page's width and height. Then branches, joins, texts, scale bar
 * and notes are painted in that order, and a later layer overwrites an earlier one where they
 * meet. Node numbers in a report count from 1, while branch indices and the nodes of the hung tree
 * count from 0, with the root at 0.
 */
#include "praxol/phylogram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "praxol/twin_support.h"

namespace praxol {

namespace {

// Branches of unknown confidence are left out along with untested ones, and a zero error draws
// nothing.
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
  // For 0.05 the scaled values are 0.05, 0.5 and 5, so the loop stops at two decimals. The
  // tolerance grows with the power of ten because the multiplication enlarges the rounding error
  // too.
  while (decimals < 9 &&
         std::fabs(v * std::pow(10.0, decimals) - std::round(v * std::pow(10.0, decimals))) >
             1e-9 * std::pow(10.0, decimals))
    ++decimals;
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// `k` indexes the branches; `child` is a node number from 1, and numbers up to n are OTUs, which
// therefore have a name.
std::string branch_name(const Report& r, int k) {
  const ReportBranch& b = r.branches[k];
  std::string s = "branch " + std::to_string(b.child);
  if (b.child <= r.n) s += " (" + r.names[b.child - 1] + ")";
  return s;
}

// A text waiting to be painted. It is kept apart from the page because the page's width depends on
// where the texts end.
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
    // The 1 counts the blank before the piece. An item is not split here, so one longer than
    // `width` makes an overlong line that fold_note cuts later.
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
  // A note that fits is returned untouched, so the wide gaps in the legend stay as they are.
  if (note.size() <= width) return {note};
  std::vector<std::string> lines{""};
  std::size_t at = 0;
  while (at < note.size()) {
    std::size_t end = note.find(' ', at);
    if (end == std::string::npos) end = note.size();
    std::string word = note.substr(at, end - at);
    at = end + 1;
    // Each turn places the word, opens a new line for it, or cuts a full line's worth off it.
    // `width` must be more than 2, or an indented line has no room and the loop would not end.
    for (;;) {
      std::string& line = lines.back();
      // A line holding just its indent counts as empty, so the word follows without another blank.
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
      // With a width of 78, an indented line takes 76 characters of the word and the rest goes
      // round the loop again.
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
  // A cell with character 0 becomes a blank, so no null byte gets into the string.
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

std::string support_label(const std::vector<double>& support, int k) {
  // A negative value stands for no support, so a real support of 0 still shows as "0".
  const double v = support_of(support, k);
  return v < 0.0 ? std::string() : fmt("%.0f", v);
}

// A level equal to the threshold is not weak. An unknown level is weak at any threshold, and an
// untested branch never is.
bool weak_branch(const ReportBranch& b, double threshold) {
  if (b.kind == ConfKind::Unknown) return true;
  if (b.kind == ConfKind::Level || b.kind == ConfKind::Roughly) return b.conf < threshold;
  return false;
}

double scale_bar_length(double max_depth) {
  // Written as a negation so that a depth that is not a number also gives 0.
  if (!(max_depth > 0.0)) return 0.0;
  const double target = max_depth / 3.0;
  // For a depth of 0.8 the target is 0.267 and p is 0.1; 0.2 still fits and 0.5 does not, so the
  // bar is 0.2 long.
  double p = std::pow(10.0, std::floor(std::log10(target)));
  double best = p;
  // The small tolerance keeps a step that equals the target but for rounding. The factor 10 helps
  // where log10 comes out just under a whole number and p is ten times too small.
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p <= target * (1 + 1e-12)) best = m * p;
  return best;
}

namespace {

// Where every node of the hung tree stands on the page.
struct Layout {
  // The vectors below run parallel to t.nodes: entry i belongs to node i, and node 0 is the root.
  RootedTree t;
  double max_depth = 0.0;
  double scale = 0.0;         // columns per unit of length
  std::vector<int> col, row;  // of each node
  std::vector<int> parent;    // -1 at the root
  std::vector<int> whisker;   // columns either side of the node
  int tree_rows = 0;
};

// Columns: to scale from column 1 (column 0 holds the root's stub); an
// interior node never shares its parent's column, or their joins would
// overlap.
void place_columns(Layout& l) {
  const int count = static_cast<int>(l.t.nodes.size());
  l.col.assign(count, 1);
  l.parent.assign(count, -1);
  for (int i = 0; i < count; ++i)
    for (int k : l.t.nodes[i].kids) l.parent[k] = i;
  // One pass is enough because a parent stands before its children in t.nodes; its column must be
  // final when the child reads it.
  for (int i = 1; i < count; ++i) {
    const int scaled = 1 + static_cast<int>(std::lround(l.t.nodes[i].depth * l.scale));
    // With a scale of 60, depth 0.4 gives column 25. If the parent is at 25 too, an interior node
    // moves on to 26 but a tip stays at 25. The shift carries on to deeper nodes where their own
    // depth doesn't already clear it.
    l.col[i] = std::max(scaled, l.col[l.parent[i]] + (l.t.nodes[i].kids.empty() ? 0 : 1));
  }
}

// Rows: OTU k (in drawing order) on row 2k; an interior node on the free
// row right below its first child's block.
void place_rows(Layout& l) {
  const int count = static_cast<int>(l.t.nodes.size());
  l.row.assign(count, 0);
  // The lowest tip row in each node's block.
  std::vector<int> last(count, 0);
  int tips = 0;
  std::vector<int> stack{0};
  std::vector<int> pre;
  while (!stack.empty()) {
    const int v = stack.back();
    stack.pop_back();
    pre.push_back(v);
    const auto& kids = l.t.nodes[v].kids;
    // Pushed in reverse so that the first child is popped first and tips are numbered in drawing
    // order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  for (int v : pre)
    if (l.t.nodes[v].kids.empty()) l.row[v] = last[v] = 2 * tips++;
  // Backwards through the preorder, children come before their parent, so their rows and `last`
  // are ready.
  for (auto it = pre.rbegin(); it != pre.rend(); ++it) {
    const int v = *it;
    const auto& kids = l.t.nodes[v].kids;
    if (kids.empty()) continue;
    last[v] = last[kids.back()];
    // Tips A, B and C take rows 0, 2 and 4. The node joining A and B gets 0 + 1 = 1, and a root
    // over that node and C gets 2 + 1 = 3. Interior nodes with several children thus land on odd
    // rows, between tips.
    l.row[v] = kids.size() == 1 ? l.row[kids[0]] : last[kids.front()] + 1;
  }
  l.tree_rows = 2 * tips - 1;
}

void size_whiskers(Layout& l, const Report& r) {
  const int count = static_cast<int>(l.t.nodes.size());
  l.whisker.assign(count, 0);
  for (int i = 1; i < count; ++i) {
    const RNode& k = l.t.nodes[i];
    // The halves of a branch split by the root get no whisker; root_branch_note gives the error of
    // the whole branch.
    if (!k.half && has_whisker(r.branches[k.branch])) {
      // A whisker wider than the whole tree says no more than one as wide.
      const double w = r.branches[k.branch].se * l.scale;
      // The cap is tested before rounding, so a huge error cannot overflow the int.
      l.whisker[i] = w < kTreeWidth ? static_cast<int>(std::lround(w)) : kTreeWidth;
    }
  }
}

Layout lay_out(const Report& r, const RootPlace& root) {
  Layout l;
  l.t = hang_tree(r, root);
  for (const RNode& k : l.t.nodes) l.max_depth = std::max(l.max_depth, k.depth);
  // The deepest node lands kTreeWidth columns right of the root. A tree without depth gets scale 0
  // instead of a division by zero, and its whiskers vanish with it.
  l.scale = l.max_depth > 0.0 ? kTreeWidth / l.max_depth : 0.0;
  place_columns(l);
  place_rows(l);
  size_whiskers(l, r);
  return l;
}

// Texts right of the nodes: names and levels.
std::vector<Text> node_texts(const Report& r, const Layout& l, const std::vector<double>& support,
                             bool support_labels) {
  std::vector<Text> texts;
  for (int i = 1; i < static_cast<int>(l.t.nodes.size()); ++i) {
    const RNode& k = l.t.nodes[i];
    const ReportBranch& b = r.branches[k.branch];
    // One blank is left after the whisker: a node at column 25 with a whisker of 3 ends at 28, and
    // its text starts at 30.
    int c = l.col[i] + l.whisker[i] + 2;
    // The mark stands before a name, and a blank away from a level.
    if (!k.half && b.length < 0.0) {
      texts.push_back({c, l.row[i], "!", kMarkAttr});
      c += k.kids.empty() ? 1 : 2;
    }
    if (k.kids.empty()) {
      texts.push_back({c, l.row[i], r.names[k.node - 1], kNameAttr});
      c += static_cast<int>(r.names[k.node - 1].size()) + 2;
    }
    // A half branch has no label here, because the level belongs to the whole branch and stands in
    // the notes.
    if (!k.half)
      texts.push_back({c, l.row[i],
                       support_labels ? support_label(support, k.branch) : confidence_label(b),
                       kLabelAttr});
  }
  return texts;
}

std::string root_note(const Report& r, const RootPlace& root) {
  if (root.midpoint)
    return "Root: midpoint of the longest path, " + r.names[root.tip_a - 1] + " to " +
           r.names[root.tip_b - 1] + " (" + number_text(root.longest) + ")";
  return "Root: middle of " + branch_name(r, root.branch) + " (chosen)";
}

std::string root_branch_note(const Report& r, const RootPlace& root,
                             const std::vector<double>& support) {
  // A negative branch index means that the root falls on a node, so there is no branch to
  // describe.
  if (root.branch < 0) return "Root: on node " + std::to_string(root.node);
  const ReportBranch& b = r.branches[root.branch];
  std::string s = "Root branch, " + branch_name(r, root.branch) + ": " + number_text(b.length);
  if (has_whisker(b) || b.kind == ConfKind::Unknown) s += " \xF1 " + number_text(b.se);
  const std::string label = confidence_label(b);
  if (!label.empty()) s += ", confidence " + label;
  const std::string boot = support_label(support, root.branch);
  if (!boot.empty()) s += ", support " + boot + "%";
  return s;
}

// The key to the lines and numbers.
void legend_notes(const Report& r, double threshold, const std::vector<double>& support,
                  bool support_labels, std::vector<std::string>& notes) {
  const std::string level = fmt("%.0f", threshold) + "%";
  const std::string dashed = "-- == support below " + fmt("%.0f", kWeakSupport) + "%";
  const char* numbers =
      support_labels ? "numbers: bootstrap support %" : "numbers: confidence level %";
  const char* other = support_labels ? "B: confidence level" : "B: bootstrap support";
  // An untested report has neither whiskers nor levels to explain, so just the support part of the
  // key remains, if there is support.
  if (report_untested(r)) {
    notes.push_back("No standard errors in this report (not tested): no whiskers.");
    if (has_support(support)) notes.push_back(dashed + "   " + numbers + "   " + other);
  } else if (!has_support(support)) {
    notes.push_back("\xCD\xCD standard error   \xFA\xFA == confidence below " + level +
                    "   numbers: confidence level %");
  } else {
    notes.push_back("\xCD\xCD standard error   \xFA\xFA == confidence below " + level + "   " +
                    dashed);
    notes.push_back(std::string(numbers) + "   " + other);
  }
}

// Notes under the scale bar, folded to the screen's width.
std::vector<std::string> page_notes(const Report& r, const RootPlace& root, double threshold,
                                    const std::vector<double>& support, bool support_labels) {
  std::vector<std::string> notes{root_note(r, root), root_branch_note(r, root, support)};
  std::vector<std::string> negatives;
  for (std::size_t k = 0; k < r.branches.size(); ++k)
    if (r.branches[k].length < 0.0)
      negatives.push_back(std::to_string(r.branches[k].child) + " (" +
                          number_text(r.branches[k].length) + ")");
  // wrap keeps each number with its length on one line; fold_note alone could cut between them.
  if (!negatives.empty())
    for (const std::string& s : wrap("Negative lengths drawn as zero (!):", negatives, kNoteWidth))
      notes.push_back(s);
  legend_notes(r, threshold, support, support_labels, notes);
  std::vector<std::string> folded;
  for (const std::string& note : notes)
    for (const std::string& line : fold_note(note, kNoteWidth)) folded.push_back(line);
  return folded;
}

// Cells outside the page are dropped silently, so painters need no bounds checks of their own.
void put(Phylogram& pg, int c, int y, uint8_t ch, uint8_t attr) {
  if (c >= 0 && c < pg.width && y >= 0 && y < pg.height) pg.at(c, y) = plat::Cell{ch, attr};
}

void put_text(Phylogram& pg, int c, int y, const std::string& s, uint8_t attr) {
  for (std::size_t i = 0; i < s.size(); ++i)
    put(pg, c + static_cast<int>(i), y, static_cast<uint8_t>(s[i]), attr);
}

// The blank page, wide enough for every text and whisker.
void size_page(Phylogram& pg, const Layout& l, const std::vector<Text>& texts,
               std::size_t note_rows) {
  pg.scale = l.scale;
  // Five tree rows fill 0 to 4, the scale bar stands on row 6 and the notes start on row 8, with a
  // blank row on either side of the bar.
  pg.notes_top = l.tree_rows + 3;
  pg.height = pg.notes_top + static_cast<int>(note_rows);
  int width = 80;
  for (const Text& x : texts) width = std::max(width, x.col + static_cast<int>(x.text.size()) + 1);
  for (std::size_t i = 0; i < l.col.size(); ++i)
    width = std::max(width, l.col[i] + l.whisker[i] + 2);
  pg.width = width;
  pg.cells.assign(static_cast<std::size_t>(pg.width) * pg.height, plat::Cell{' ', kPageAttr});
}

// Lines of the branches with their whiskers; the segments they make. A
// branch weak by confidence is dotted, one weak by support only dashed, and
// weak support has its own colour either way.
void paint_branches(Phylogram& pg, const Report& r, const Layout& l, double threshold,
                    const std::vector<double>& support) {
  for (int i = 1; i < static_cast<int>(l.t.nodes.size()); ++i) {
    const RNode& k = l.t.nodes[i];
    const bool by_conf = weak_branch(r.branches[k.branch], threshold);
    const bool by_support = weak_support(support, k.branch);
    const bool weak = by_conf || by_support;
    // The line's character goes by confidence first and its colour by support first, so a branch
    // weak in both shows both.
    const uint8_t line = by_conf ? kWeakLine : by_support ? kWeakSupportLine : kLine;
    const uint8_t attr = by_support ? kWeakSupportAttr : by_conf ? kWeakAttr : kPageAttr;
    const int from = l.col[l.parent[i]] + 1;
    // An interior node's own column belongs to its join, so the line stops one short; a tip's line
    // runs up to its column.
    const int to = k.kids.empty() ? l.col[i] : l.col[i] - 1;
    for (int c = from; c <= to; ++c) put(pg, c, l.row[i], line, attr);
    // A branch too short for a line of its own still gets a segment of one column, so it can be
    // marked and clicked.
    pg.segments.push_back({k.branch, l.row[i], from, std::max(from, to)});
    if (l.whisker[i] > 0) {
      // The whisker stops right of the parent's column, or it would run through the parent's join.
      for (int c = std::max(from, l.col[i] - l.whisker[i]); c <= l.col[i] + l.whisker[i]; ++c)
        put(pg, c, l.row[i], weak ? kWeakWhisker : kWhisker, weak ? attr : kWhiskerAttr);
    }
  }
  // Nodes do not come in row order, but the arrow keys step through the segments and should move
  // down the page.
  std::sort(pg.segments.begin(), pg.segments.end(), [](const Segment& a, const Segment& b) {
    return a.row != b.row ? a.row < b.row : a.from < b.from;
  });
}

// The joins, over the branches' lines, and the root's stub.
void paint_joins(Phylogram& pg, const Layout& l) {
  for (int i = 0; i < static_cast<int>(l.t.nodes.size()); ++i) {
    const auto& kids = l.t.nodes[i].kids;
    if (kids.empty()) continue;
    const int c = l.col[i];
    const int top = l.row[kids.front()], bottom = l.row[kids.back()];
    // The order matters: the vertical comes first, tees replace it at the children, corners
    // replace the outer tees, and the node's own join comes last.
    for (int y = top; y <= bottom; ++y) put(pg, c, y, kVertical, kPageAttr);
    for (int k : kids) put(pg, c, l.row[k], kTee, kPageAttr);
    put(pg, c, top, kTop, kPageAttr);
    put(pg, c, bottom, kBottom, kPageAttr);
    // The join lies on the row after the first child's block, so it never covers a child's tee. A
    // whisker crossing it needs another character.
    if (kids.size() > 1)
      put(pg, c, l.row[i], l.whisker[i] > 0 ? kWhiskerJoin : kJoin,
          l.whisker[i] > 0 ? kWhiskerAttr : kPageAttr);
  }
  put(pg, 0, l.row[0], kLine, kPageAttr);
}

void paint_scale_bar(Phylogram& pg, const Layout& l, int bar_row) {
  if (!(l.max_depth > 0.0)) {
    put_text(pg, 1, bar_row, "All branch lengths are zero.", kPageAttr);
    return;
  }
  const double len = scale_bar_length(l.max_depth);
  // A bar of 0.2 at scale 60 covers 12 columns, from the tee at 1 to the end mark at 13. It starts
  // at column 1 because that is the root's, at depth zero.
  const int cells = std::max(1, static_cast<int>(std::lround(len * l.scale)));
  put(pg, 1, bar_row, kTee, kPageAttr);
  for (int c = 2; c < 1 + cells; ++c) put(pg, c, bar_row, kLine, kPageAttr);
  put(pg, 1 + cells, bar_row, kJoin, kPageAttr);
  put_text(pg, 3 + cells, bar_row, bar_text(len), kPageAttr);
}

}  // namespace

Phylogram draw_phylogram(const Report& r, const RootPlace& root, double threshold,
                         const std::vector<double>& support, bool support_labels) {
  const Layout l = lay_out(r, root);
  const std::vector<Text> texts = node_texts(r, l, support, support_labels);
  const std::vector<std::string> notes = page_notes(r, root, threshold, support, support_labels);
  Phylogram pg;
  // This must come before any painting: on a page without a size put would drop every cell.
  size_page(pg, l, texts, notes.size());
  paint_branches(pg, r, l, threshold, support);
  paint_joins(pg, l);
  for (const Text& x : texts) put_text(pg, x.col, x.row, x.text, x.attr);
  paint_scale_bar(pg, l, l.tree_rows + 1);
  for (std::size_t i = 0; i < notes.size(); ++i)
    put_text(pg, 1, pg.notes_top + static_cast<int>(i), notes[i], kPageAttr);
  return pg;
}

}  // namespace praxol
