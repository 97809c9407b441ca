/*
 * Runs the program's screens: run_praxol lets the user pick a file and loads its data set,
 * run_table lists the reports, and run_tree shows one as a phylogram to scroll, re-root and save.
 * Both views loop in the same way: draw from a state struct, wait for one event in kit::GetAll,
 * change the state. With st[0] at 1 the event is the mouse, with buttons in st[1] and column and
 * row from 0 in st[2] and st[3]; otherwise st[1] is a character, or 0 with a scan code in st[2].
 * Screen rows in put_row count from 1.
 */
#include "praxol/praxol_app.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/key_codes.h"
#include "platform/platform.h"
#include "praxol/html_page.h"
#include "praxol/svg_writer.h"
#include "praxol/tree_export.h"
#include "praxol/twin_support.h"
#include "uikit/us_flist.h"

namespace praxol {

namespace {

// Rows whose report has an error use the "Bad" colours, one for a plain row and one for the row
// under the bar.
constexpr uint8_t kHeadAttr = 0x1F, kRowAttr = 0x30, kBarAttr = 0x1F, kBadAttr = 0x34,
                  kBadBarAttr = 0x1C, kStatusAttr = 0x70, kHelpAttr = 0x10, kHelpHot = 0x1F,
                  kChosenAttr = 0x4F;
using plat::chars::kEnter, plat::chars::kEsc;
using plat::scans::kDown, plat::scans::kEnd, plat::scans::kHome, plat::scans::kLeft,
    plat::scans::kPgDn, plat::scans::kPgUp, plat::scans::kRight, plat::scans::kUp;

const char kPattern[] = "\xB0";
const char kBanner[] =
    "  \aP\aR\aA\aX\aO\aL   a data set's saved trees: table, phylogram, Newick     (c) VORNEX team";
const char kTableHelp[] =
    " \aEnter open  \aS sort by S/serial  \aH HTML page  \x18\x19 PgUp PgDn Home End  \aEsc quit";
// A hex escape takes in every hex digit after it, so the blank after the last arrow is needed: a
// letter from A to F placed right there would become part of the code.
const char kTreeHelp1[] =
    " \x18\x19\x1B\x1A PgUp PgDn Home End scroll  \aC confidence level  \aR re-root  \aM midpoint";
// With support, B switches the labels, and the level's key makes room.
const char kSupportHelp1[] =
    " \x18\x19\x1B\x1A PgUp PgDn Home End scroll  \aC level  \aB support  \aR re-root  \aM "
    "midpoint";
const char kConfidenceHelp1[] =
    " \x18\x19\x1B\x1A PgUp PgDn Home End scroll  \aC level  \aB confidence  \aR re-root  \aM "
    "midpoint";
const char kTreeHelp2[] =
    " \aN Newick file  \aS SVG picture  \aW write to PRAXOL.OUT  \aEsc back to the table";
const char kChooseHelp1[] =
    " \x18\x19 or a click: choose a branch   \aEnter or a second click: root on it";
const char kChooseHelp2[] = " PgUp PgDn Home End: jump among the branches   \aEsc cancel";
const char kPickerHelp[] =
    " \x18\x19\x1B\x1A PgUp PgDn Home End move  \aEnter choose (a folder: open)"
    "  \aD drive  \aEsc quit";

// Status lines keep the last column free (the table's arrow).
constexpr std::size_t kStatusWidth = plat::kCols - 1;

// One screen row from text (code page 437). In `marked` texts byte 7
// gives the next character the `hot` attribute; other texts (names, paths)
// are shown as they are.
void put_cells(int y, const std::string& text, uint8_t attr, uint8_t hot, bool marked) {
  // Starting from a full row of blanks wipes whatever the row showed before. Text past the last
  // column is cut.
  std::vector<plat::Cell> cells(plat::kCols, plat::Cell{' ', attr});
  std::size_t c = 0;
  bool mark = false;
  for (char ch : text) {
    // The marker takes up no column, so a marked text may be longer than the screen is wide.
    if (marked && ch == kit::kMarker) {
      mark = true;
      continue;
    }
    if (c >= cells.size()) break;
    cells[c++] = plat::Cell{static_cast<uint8_t>(ch), mark ? hot : attr};
    mark = false;
  }
  // `y` counts screen rows from 1, while write_rect counts from 0.
  plat::write_rect(0, y - 1, plat::kCols - 1, y - 1, cells);
}

void put_row(int y, const std::string& text, uint8_t attr, uint8_t hot) {
  put_cells(y, text, attr, hot, true);
}

// This form, without a hot attribute, is the one for names and paths: a byte 7 in them is shown
// and not taken for a marker.
void put_row(int y, const std::string& text, uint8_t attr) {
  put_cells(y, text, attr, attr, false);
}

std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// The last `w` characters of a long path, after a mark.
std::string path_end(const std::string& p, std::size_t w) {
  // The mark counts towards the width: with w = 5, "abcdefg" becomes the mark and "defg". `w` must
  // be at least 1, as w - 1 is unsigned.
  return p.size() <= w ? p : "\xAE" + p.substr(p.size() - (w - 1));
}

// A long name cut to `w` characters, the last one a mark.
std::string cut_end(const std::string& s, std::size_t w) {
  return s.size() <= w ? s : s.substr(0, w - 1) + "\xAF";
}

// The width left for a name in a line of `used` characters besides it.
std::size_t room(std::size_t used) {
  // The test adds to `used` before anything is subtracted, so the unsigned difference cannot wrap.
  // A name keeps 8 characters even in a full line, which may then be too long and is cut when it
  // is shown.
  return used + 8 < kStatusWidth ? kStatusWidth - used : 8;
}

// Parts of a status line joined by two blanks; the parts at the end are
// left out while the line would be too long, the first one is cut.
std::string status_line(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) {
    const std::string more = s.empty() ? " " + p : s + "  " + p;
    // The first part that does not fit ends the line, even if a later one is shorter, so callers
    // put the important parts first.
    if (more.size() > kStatusWidth) break;
    s = more;
  }
  return s.empty() && !parts.empty() ? cut_end(" " + parts[0], kStatusWidth) : s;
}

// A fresh press of the left (or right) button; releases are no command.
bool pressed(const int* st) {
  // Bit 1 is the left button and bit 2 the right. Callers test bit 1 again where just the left
  // button may act.
  return st[0] == 1 && (st[1] & 3) != 0;
}

// Writes a picture or a page, asking first where the file exists (it may
// have been edited since); the status line's message.
std::string save_whole(const std::string& path, const std::string& text, const char* what) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The question comes up only for an existing file; a refusal leaves that file as it is.
  if (plat::file_exists(path) && !kit::Ask(cut_end(name, 40) + " exists. Replace it?"))
    return " Not replaced: " + path_end(path, 60);
  std::string why;
  if (!plat::write_whole_file(path, text, &why)) {
    // The reason may already begin with the full path. That start is cut off, so the path appears
    // once, shortened, and leaves room for the cause.
    const std::string head = "Cannot write " + path + ": ";
    const std::string reason = why.rfind(head, 0) == 0 ? why.substr(head.size()) : why;
    return cut_end(" Cannot write " + path_end(path, 50) + ": " + reason, kStatusWidth);
  }
  // The 13 is the leading blank plus the 12 characters of " written to "; with "Page" the path
  // gets what 17 used columns leave.
  return std::string(" ") + what + " written to " + path_end(path, room(13 + std::strlen(what)));
}

// State of the table's screen. `order` and `smallest` hold indices into set->rows, so the marks
// stay with their reports after a sort, while `bar` and `top` are positions in `order`. The set is
// borrowed and must outlive the table.
struct Table {
  ReportSet* set = nullptr;
  std::vector<int> order;
  std::vector<int> smallest;
  bool by_sum = false;
  bool support = false;  // some report has bootstrap support
  int bar = 0;           // position in order
  int top = 0;
  std::string message;
};

constexpr int kTableRows = kTableLastRow - kTableFirstRow + 1;

void draw_table(const Table& t) {
  const std::string shown =
      t.set->stem.empty() && t.set->rows.size() == 1
          ? t.set->rows[0].path
          : (t.set->folder == "/" ? "" : t.set->folder) + "/" + t.set->stem + "????.tre";
  put_row(1, "  PRAXOL  " + path_end(shown, 68), kHelpAttr);
  // Arrows where more rows lie above or below; a press on either row scrolls.
  const bool wide = wide_corrections(*t.set);
  std::string heading = table_heading(wide, t.support);
  // The arrow replaces the first character instead of being inserted, so the columns stay aligned;
  // the mark of the smallest S below does the same.
  if (t.top > 0) heading[0] = '\x18';
  put_row(2, heading, kHeadAttr);
  for (int i = 0; i < kTableRows; ++i) {
    const int k = t.top + i;
    // Rows past the last report are still written, blank, to clear what stood there.
    if (k >= static_cast<int>(t.order.size())) {
      put_row(kTableFirstRow + i, "", kRowAttr);
      continue;
    }
    const int index = t.order[k];
    const ReportRow& row = t.set->rows[index];
    std::string line = table_line(row, wide);
    if (std::find(t.smallest.begin(), t.smallest.end(), index) != t.smallest.end())
      line[0] = '\x10';
    const bool bad = row.report.error != 0;
    const bool on = k == t.bar;
    put_row(kTableFirstRow + i, line,
            on ? (bad ? kBadBarAttr : kBarAttr) : (bad ? kBadAttr : kRowAttr));
  }
  std::string status = t.message;
  if (status.empty())
    status = status_line({std::to_string(t.set->rows.size()) + " report(s), sorted by " +
                              (t.by_sum ? "S" : "serial"),
                          "\x10 smallest S of each distance correction"});
  status = cut_end(status, kStatusWidth);
  // Padded to the full status width so that the arrow always lands in the last column.
  status.resize(kStatusWidth, ' ');
  const bool more = t.top + kTableRows < static_cast<int>(t.order.size());
  put_row(24, status + (more ? "\x19" : " "), kStatusAttr);
  put_row(25, kTableHelp, kHelpAttr, kHelpHot);
}

void move_bar(Table& t, int to) {
  const int n = static_cast<int>(t.order.size());
  // Any target may be passed in. The inner max keeps the upper bound from falling below 0 for an
  // empty table; the bar is then 0 with no row behind it, so open_row and sort_table test for
  // that.
  t.bar = std::clamp(to, 0, std::max(0, n - 1));
  // The window moves just far enough to show the bar, so small steps inside it do not scroll.
  if (t.bar < t.top) t.top = t.bar;
  if (t.bar >= t.top + kTableRows) t.top = t.bar - kTableRows + 1;
}

void sort_table(Table& t) {
  // The row index is remembered because positions change with the sort; the bar then follows its
  // report. An empty table gives -1, which matches nothing and puts the bar at 0.
  const int index = t.order.empty() ? -1 : t.order[t.bar];
  t.order = table_order(*t.set, t.by_sum);
  const auto it = std::find(t.order.begin(), t.order.end(), index);
  move_bar(t, it == t.order.end() ? 0 : static_cast<int>(it - t.order.begin()));
}

void open_row(Table& t) {
  if (t.order.empty()) return;
  const ReportRow& row = t.set->rows[t.order[t.bar]];
  // Rows that cannot be drawn stay in the table and are refused here, with the reason on the
  // status line.
  if (row.report.error) {
    plat::beep();
    const std::string why =
        " cannot be opened: " + std::string(report_error_text(row.report.error));
    // The reason is built first and the file name gets what room is left, so a long name cannot
    // push the reason off the line.
    t.message = " " + path_end(row.file, room(1 + why.size())) + why;
    return;
  }
  if (row.report.n > kMaxDrawnOtus) {
    plat::beep();
    const std::string why =
        ": more than " + std::to_string(kMaxDrawnOtus) + " OTUs, too large to draw";
    t.message = " " + path_end(row.file, room(1 + why.size())) + why;
    return;
  }
  // Runs its own event loop and comes back when the user leaves the tree.
  run_tree(row);
  t.message.clear();
}

// State of one tree's screen. `pg` is derived from the row, the root, the threshold and the label
// choice, so a change to one of these needs redraw_tree. `segment` indexes pg.segments and `left`
// and `top` are page positions, so they depend on `pg` as well. The row is borrowed.
struct TreeView {
  const ReportRow* row = nullptr;
  RootPlace root;
  double threshold = 95.0;
  bool support_labels = false;
  Phylogram pg;
  int left = 0, top = 0;
  bool choosing = false;
  int segment = 0;
  std::string message;
};

constexpr int kPageRows = kPageLastRow - kPageFirstRow + 1;

std::string tree_title(const ReportRow& row) {
  const Report& r = row.report;
  std::string s = "  " + kind_text(r.kind) + "  " + std::to_string(r.n) + " OTUs";
  if (r.has_sum) s += "  S = " + fmt("%.6f", r.sum);
  // The figures are put together first and the file name is fitted in front of them, so a long
  // name loses characters before they do.
  s = "  " + path_end(row.file, room(2 + s.size())) + s;
  return cut_end(s, kStatusWidth);
}

// Callers move `top` and `left` freely and call this afterwards. A page smaller than the window
// stays at 0.
void clamp_view(TreeView& v) {
  v.top = std::clamp(v.top, 0, std::max(0, v.pg.height - kPageRows));
  v.left = std::clamp(v.left, 0, std::max(0, v.pg.width - plat::kCols));
}

void redraw_tree(TreeView& v) {
  // The page comes first, since the limits for the segment and the scroll position are those of
  // the new page.
  v.pg = draw_phylogram(v.row->report, v.root, v.threshold, v.row->support, v.support_labels);
  v.segment = std::clamp(v.segment, 0, std::max(0, static_cast<int>(v.pg.segments.size()) - 1));
  clamp_view(v);
}

void show_segment(TreeView& v) {
  if (v.pg.segments.empty()) return;
  const Segment& s = v.pg.segments[v.segment];
  if (s.row < v.top) v.top = s.row;
  if (s.row >= v.top + kPageRows) v.top = s.row - kPageRows + 1;
  if (s.from < v.left) v.left = std::max(0, s.from - 2);
  // This leaves two columns visible right of the segment: the last one on screen becomes s.to + 2.
  // The left side has the same margin, and clamp_view takes back what goes past the page.
  if (s.to >= v.left + plat::kCols) v.left = s.to - plat::kCols + 3;
  clamp_view(v);
}

// Needs at least one segment; start_choosing sees to that before it turns `choosing` on.
std::string segment_text(const TreeView& v) {
  const Report& r = v.row->report;
  const ReportBranch& b = r.branches[v.pg.segments[v.segment].branch];
  std::string s = ": " + fmt("%.6f", b.length);
  if (b.kind == ConfKind::Level || b.kind == ConfKind::Roughly || b.kind == ConfKind::Unknown)
    s += " \xF1 " + fmt("%.6f", b.se);
  const std::string label = confidence_label(b);
  // A "?" is no number, so it gets no percent sign.
  if (!label.empty()) s += "  " + label + (label == "?" ? "" : "%");
  const std::string boot = support_label(v.row->support, v.pg.segments[v.segment].branch);
  if (!boot.empty()) s += "  support " + boot + "%";
  std::string head = " Branch " + std::to_string(b.child);
  if (b.child <= r.n)
    head += " (" + cut_end(r.names[b.child - 1], room(head.size() + 3 + s.size())) + ")";
  return cut_end(head + s, kStatusWidth);
}

std::vector<std::string> tree_status(const TreeView& v) {
  // Ordered by weight, as status_line drops parts from the end when the line is full.
  std::vector<std::string> parts{
      std::string("Root: ") + (v.root.midpoint ? "midpoint" : "chosen branch"),
      report_untested(v.row->report) ? std::string("no standard errors (not tested)")
                                     : "weak below " + fmt("%.0f", v.threshold) + "%"};
  if (has_support(v.row->support)) {
    // Extends the threshold's part, so it has to run before another part is added.
    parts.back() += ", support " + fmt("%.0f", kWeakSupport) + "%";
    parts.push_back(v.support_labels ? "labels: support" : "labels: confidence");
  }
  parts.push_back("column " + std::to_string(v.left + 1) + ", row " + std::to_string(v.top + 1));
  parts.push_back("page " + std::to_string(v.pg.width) + " x " + std::to_string(v.pg.height));
  return parts;
}

void draw_tree(const TreeView& v) {
  put_row(1, tree_title(*v.row), kHelpAttr);
  for (int i = 0; i < kPageRows; ++i) {
    std::vector<plat::Cell> cells(plat::kCols, plat::Cell{' ', kPageAttr});
    const int y = v.top + i;
    // Screen cells beyond the page's edge keep the blanks they were given above.
    if (y < v.pg.height)
      for (int c = 0; c < plat::kCols && v.left + c < v.pg.width; ++c)
        cells[c] = v.pg.at(v.left + c, y);
    if (v.choosing && !v.pg.segments.empty()) {
      // The marking changes just the attribute of the copied cells, so the line's own character
      // still shows and the page itself stays unmarked.
      const Segment& s = v.pg.segments[v.segment];
      if (s.row == y)
        for (int c = s.from; c <= s.to; ++c)
          if (c - v.left >= 0 && c - v.left < plat::kCols) cells[c - v.left].attr = kChosenAttr;
    }
    plat::write_rect(0, kPageFirstRow - 1 + i, plat::kCols - 1, kPageFirstRow - 1 + i, cells);
  }
  std::string status = v.message;
  // While a branch is being chosen its figures take the status line, ahead of a message.
  if (v.choosing)
    status = segment_text(v);
  else if (status.empty())
    status = status_line(tree_status(v));
  put_row(23, cut_end(status, kStatusWidth), kStatusAttr);
  if (v.choosing) {
    put_row(24, kChooseHelp1, kHelpAttr, kHelpHot);
    put_row(25, kChooseHelp2, kHelpAttr, kHelpHot);
  } else {
    // The help names what B would switch to, not what is shown now, and leaves B out where there
    // is no support to show.
    const char* help1 = !has_support(v.row->support) ? kTreeHelp1
                        : v.support_labels           ? kConfidenceHelp1
                                                     : kSupportHelp1;
    put_row(24, help1, kHelpAttr, kHelpHot);
    put_row(25, kTreeHelp2, kHelpAttr, kHelpHot);
  }
}

void start_choosing(TreeView& v) {
  if (v.pg.segments.empty()) return;
  v.choosing = true;
  v.segment = 0;
  // Starts on the branch that holds the root. A root inside a branch gives it two segments, and
  // the upper one is found first. With the root on a node nothing matches and the marker stays on
  // the first segment.
  for (std::size_t i = 0; i < v.pg.segments.size(); ++i)
    if (v.pg.segments[i].branch == v.root.branch) {
      v.segment = static_cast<int>(i);
      break;
    }
  show_segment(v);
}

// Keys while a branch is being chosen for the root.
void choose_key(TreeView& v, const int* st) {
  const int n = static_cast<int>(v.pg.segments.size());
  if (st[1] == kEsc) {
    v.choosing = false;
  } else if (st[1] == kEnter) {
    v.choosing = false;
    // The branch is looked up in the old page, before redraw_tree replaces its segments.
    v.root = branch_root(v.row->report, v.pg.segments[v.segment].branch);
    redraw_tree(v);
    v.message.clear();
  } else if (st[1] == 0 && (st[2] == kUp || st[2] == kDown || st[2] == kHome || st[2] == kEnd ||
                            st[2] == kPgUp || st[2] == kPgDn)) {
    // Steps count branches in page order, not rows. Home and End step by the full number and rely
    // on the clamp to stop at the ends.
    const int step = st[2] == kUp     ? -1
                     : st[2] == kDown ? 1
                     : st[2] == kPgUp ? -kPageRows / 2
                     : st[2] == kPgDn ? kPageRows / 2
                     : st[2] == kHome ? -n
                                      : n;
    v.segment = std::clamp(v.segment + step, 0, n - 1);
    show_segment(v);
  } else {
    plat::beep();
  }
}

// While choosing, a press on a branch's line puts the marker on it, and a
// left press on the marked one roots the tree there.
void choose_click(TreeView& v, const int* st) {
  // Turns the screen position into a page position: mouse rows count from 0 and kPageFirstRow from
  // 1, hence the subtraction.
  const int x = v.left + st[2], y = v.top + st[3] - (kPageFirstRow - 1);
  if (st[3] < kPageFirstRow - 1 || st[3] > kPageLastRow - 1) return;
  for (std::size_t i = 0; i < v.pg.segments.size(); ++i) {
    const Segment& s = v.pg.segments[i];
    if (s.row != y || x < s.from || x > s.to) continue;
    // A right press on the marked branch falls to the other case and just marks it again.
    if (static_cast<int>(i) == v.segment && (st[1] & 1)) {
      v.choosing = false;
      v.root = branch_root(v.row->report, s.branch);
      // The redraw replaces the segments that `s` and the loop refer to; the return below keeps
      // both from being used again.
      redraw_tree(v);
    } else {
      v.segment = static_cast<int>(i);
    }
    return;
  }
}

void tree_key(TreeView& v, const int* st, bool& done) {
  const Report& r = v.row->report;
  // A message thus lasts until the next key.
  v.message.clear();
  if (st[1] == 0) {
    switch (st[2]) {
      case kUp:
        --v.top;
        break;
      case kDown:
        ++v.top;
        break;
      case kLeft:
        v.left -= 8;
        break;
      case kRight:
        v.left += 8;
        break;
      case kPgUp:
        v.top -= kPageRows;
        break;
      case kPgDn:
        v.top += kPageRows;
        break;
      case kHome:
        v.top = v.left = 0;
        break;
      case kEnd:
        // Deliberately past the end: clamp_view brings it back so that the page's last row stands
        // at the bottom of the window.
        v.top = v.pg.height;
        v.left = 0;
        break;
      default:
        plat::beep();
    }
    clamp_view(v);
    return;
  }
  switch (st[1]) {
    case kEsc:
      done = true;
      return;
    case 'c':
    case 'C':
      // Changes which branches count as weak, so the page has to be drawn anew; the root and the
      // scroll position are kept.
      v.threshold = next_threshold(v.threshold);
      redraw_tree(v);
      return;
    case 'r':
    case 'R':
      start_choosing(v);
      return;
    case 'b':
    case 'B':
      // Support comes from the Newick twin, so without it there is nothing to switch to and the
      // labels stay as they are.
      if (!has_support(v.row->support)) {
        plat::beep();
        v.message = " No bootstrap support: no Newick twin of this tree with boot= values";
        return;
      }
      v.support_labels = !v.support_labels;
      redraw_tree(v);
      return;
    case 'm':
    case 'M':
      v.root = midpoint_root(r);
      redraw_tree(v);
      return;
    case 'n':
    case 'N': {
      // The twin does not depend on the drawing's root: it is the report's
      // unrooted tree, as the analysis writes it.
      const std::string path = newick_path(v.row->path);
      const std::string text = newick_text(r, v.row->support);
      const std::size_t slash = path.find_last_of('/');
      const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
      // An empty text is caught before the question, so the user is never asked to replace a file
      // that would not be written.
      if (text.empty())
        v.message = " The report's branches form no tree: no Newick file";
      else if (plat::file_exists(path) &&
               !kit::Ask(" " + cut_end(file, 40) + " is there already. Replace it?"))
        v.message = " Kept " + path_end(path, 60);
      else
        v.message = write_newick(path, text) ? " Newick written to " + path_end(path, 60)
                                             : " Cannot write " + path_end(path, 60);
      return;
    }
    case 's':
    case 'S': {
      SvgOptions o;
      // The picture takes over the root and threshold on screen, but not the label choice made
      // with B.
      o.threshold = v.threshold;
      o.support = v.row->support;
      v.message = save_whole(svg_path(v.row->path), svg_picture(r, v.root, v.row->file, o).text,
                             "SVG picture");
      return;
    }
    case 'w':
    case 'W': {
      std::string title = "PRAXOL  " + v.row->path + "  " + kind_text(r.kind);
      if (r.has_sum) title += "  S = " + fmt("%.6f", r.sum);
      std::string why;
      // The whole page is handed over, not just the part scrolled into view.
      v.message = append_picture(kPictureFile, title, v.pg, &why)
                      ? std::string(" Phylogram appended to ") + kPictureFile
                      : " " + why;
      return;
    }
    default:
      plat::beep();
  }
}

}  // namespace

// Gives the next level above `t`: 95 leads to 99, and 99 starts again at 50. A value in between,
// such as 85, goes up to 90. The small margin keeps a level from following itself through
// rounding.
double next_threshold(double t) {
  for (double level : {50.0, 80.0, 90.0, 95.0, 99.0})
    if (level > t + 1e-9) return level;
  return 50.0;
}

void run_tree(const ReportRow& row) {
  TreeView v;
  // Keeps a pointer to the caller's row, which must stay in place until the loop ends.
  v.row = &row;
  v.root = midpoint_root(row.report);
  redraw_tree(v);
  bool done = false;
  while (!done) {
    draw_tree(v);
    const int* st = kit::GetAll();
    if (st[0] == 1) {
      // The mouse acts only while a branch is being chosen; other mouse events just lead to
      // another drawing.
      if (v.choosing && pressed(st)) choose_click(v, st);
      continue;
    }
    if (v.choosing)
      choose_key(v, st);
    else
      tree_key(v, st, done);
  }
}

void run_table(ReportSet& set) {
  Table t;
  t.set = &set;
  t.smallest = smallest_sum_rows(set);
  t.support = set_has_support(set);
  t.order = table_order(set, false);
  for (;;) {
    draw_table(t);
    const int* st = kit::GetAll();
    if (st[0] == 1) {
      // Releases are skipped before the message is cleared, or letting go of the button would wipe
      // it.
      if (!pressed(st)) continue;
      const int y = st[3] + 1;  // kit row
      t.message.clear();
      // The heading and status rows hold the scroll arrows, so a press on them moves the bar by
      // one, which scrolls once the bar is at the window's edge.
      if (y == 2) {
        move_bar(t, t.bar - 1);
      } else if (y == 24) {
        move_bar(t, t.bar + 1);
      } else if (y >= kTableFirstRow && y <= kTableLastRow) {
        const int k = t.top + y - kTableFirstRow;
        // A press on a blank row below the last report has no report to choose.
        if (k >= static_cast<int>(t.order.size())) continue;
        // A first press puts the bar on a row, a press on the bar opens it.
        if (k == t.bar && (st[1] & 1))
          open_row(t);
        else
          move_bar(t, k);
      }
      continue;
    }
    t.message.clear();
    if (st[1] == 0) {
      switch (st[2]) {
        case kUp:
          move_bar(t, t.bar - 1);
          break;
        case kDown:
          move_bar(t, t.bar + 1);
          break;
        case kPgUp:
          move_bar(t, t.bar - kTableRows);
          break;
        case kPgDn:
          move_bar(t, t.bar + kTableRows);
          break;
        case kHome:
          move_bar(t, 0);
          break;
        case kEnd:
          move_bar(t, static_cast<int>(t.order.size()) - 1);
          break;
        default:
          plat::beep();
      }
      continue;
    }
    switch (st[1]) {
      case kEsc:
        return;
      case kEnter:
        open_row(t);
        break;
      case 's':
      case 'S':
        t.by_sum = !t.by_sum;
        sort_table(t);
        break;
      case 'h':
      case 'H':
        // The page uses the default picture options, not a threshold chosen in a tree's view. It
        // is built before save_whole asks about an existing file.
        t.message = save_whole(html_path(*t.set), html_page(*t.set, SvgOptions{}), "Page");
        break;
      default:
        plat::beep();
    }
  }
}

void run_praxol() {
  kit::initial(kPattern, kBanner, kPickerHelp);
  // Goes in as the file pattern and comes back as the chosen file, or empty when the user quits.
  std::string chosen = "*.TRE";
  kit::dirtab1(chosen);
  if (chosen.empty()) {
    kit::textcolor(7);
    kit::textbackground(0);
    kit::clrscr();
    // Leaving without a choice ends with code 1, leaving through the table with 0.
    plat::exit_program(1);
  }
  // Drawn before the load, which does not return until the reports are read.
  put_row(24, " Reading the reports ...", kStatusAttr);
  ReportSet set = load_report_set(chosen);
  run_table(set);
  // Back to light grey on black before clearing, so the cleared screen does not keep the program's
  // colours.
  kit::textcolor(7);
  kit::textbackground(0);
  kit::clrscr();
  plat::exit_program(0);
}

}  // namespace praxol
