/*
 * Draws a report's tree as an SVG picture with branch lengths to scale, error bars, labels, a
 * scale bar and notes. svg_picture hangs the tree from the given root, measures names and labels,
 * settles scale and width, places title, tips and notes, and only then writes elements. That order
 * matters, since line wrapping needs the final width and the opening tag needs the final height.
 * Positions are kept in points, while lengths from the report are multiplied by the scale. The
 * text collects in one Svg buffer and is moved into the result at the end.
 */
#include "praxol/svg_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/path_names.h"
#include "praxol/phylogram.h"
#include "praxol/report_set.h"
#include "praxol/twin_support.h"
#include "praxol/utf8_text.h"

namespace praxol {

namespace {

// Geometry in points (the picture's user unit), fonts in points too.
constexpr double kPtPerMm = 72.0 / 25.4;
// kPitch is the distance between neighbouring tips and has to stay above kNameSize, or the names
// would run into each other.
constexpr double kMargin = 6.0, kStub = 4.0, kGap = 3.0, kLabelGap = 1.2, kPitch = 11.0;
constexpr double kNameSize = 8.0, kLabelSize = 6.0, kTitleSize = 8.0, kSubtitleSize = 7.0,
                 kNoteSize = 6.5;
// Stroke, dark bar and light bar lie on the same line, one over the other, so their widths must
// grow in this order for each to show beside the one above it.
constexpr double kStroke = 0.9, kBarWide = 4.5, kBarNarrow = 2.0;
// Below this share of the width the tree would be too squeezed to read:
// the picture grows wider for long names instead.
constexpr double kMinTreeShare = 0.35;
constexpr double kWide = 1.96;  // the lighter bar: a 95 % interval
// The branches are drawn with square caps, which lengthen each dash by the stroke width. A dot of
// 0.4 becomes 1.3 points long and its gap shrinks from 1.6 to 0.7.
const char kDash[] = "2.5 1.5", kDot[] = "0.4 1.6";
const char kLight[] = "#c6dbef", kDark[] = "#2171b5", kMarkColour[] = "#c00000",
           kLabelColour[] = "#333333";

// Advance widths of a common sans-serif face, per mille of the size, for
// the printable ASCII characters.
constexpr short kAdvance[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};

// Two decimals without trailing zeros: 12.50 gives "12.5" and 100.00 gives "100", as the loop
// stops at the decimal point. A tiny negative value rounds to "-0" and is written as "0".
std::string num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.2f", v);
  std::string s = b;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// The standard error is drawn only for these two kinds, and only when it is above zero, so a bar
// never has zero length.
bool has_bar(const ReportBranch& b) {
  return (b.kind == ConfKind::Level || b.kind == ConfKind::Roughly) && b.se > 0.0;
}

// Lines of at most `width` points at `size`, broken at blanks; a word
// longer than a line stands alone.
std::vector<std::string> wrap(const std::string& text, double size, double width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  // The test lets at equal the size, so empty text still passes once and text ending in a blank
  // gets a last empty word. Once no blank is found, at moves beyond the size and the loop ends.
  while (at <= text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && text_width_em(longer) * size > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
  }
  // At least one line comes back, even for empty text. The height calculation in svg_picture
  // depends on that.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

std::string branch_text(const Report& r, int k) {
  const ReportBranch& b = r.branches[k];
  // A branch is named by the node at its child end. Nodes 1 to n are the OTUs, so their names sit
  // at index child - 1; inner nodes have a number only.
  std::string s = "branch " + std::to_string(b.child);
  if (b.child <= r.n) s += " (" + name_to_utf8(r.full_names[b.child - 1]) + ")";
  return s;
}

std::string node_label(const ReportBranch& b, const SvgOptions& o, int k) {
  std::string s = confidence_label(b);
  // The support list may be shorter than the branch list, and a negative entry means no value.
  // Confidence 95 with support 87 gives "95/87"; support alone gives "87" without the slash.
  if (static_cast<std::size_t>(k) < o.support.size() && o.support[k] >= 0.0)
    s += (s.empty() ? "" : "/") + fmt("%.0f", o.support[k]);
  return s;
}

std::vector<std::string> notes_of(const Report& r, const RootPlace& root, const SvgOptions& o) {
  std::vector<std::string> notes;
  if (root.midpoint)
    notes.push_back("Root: midpoint of the longest path, " +
                    name_to_utf8(r.full_names[root.tip_a - 1]) + " to " +
                    name_to_utf8(r.full_names[root.tip_b - 1]) + " (" + fmt("%.6f", root.longest) +
                    ").");
  else
    notes.push_back("Root: middle of " + branch_text(r, root.branch) + ", chosen.");
  // The root splits this branch in two, and svg_picture draws neither bar nor label on the halves.
  // Its length, error, confidence and support are therefore given here in words.
  if (root.branch >= 0) {
    const ReportBranch& b = r.branches[root.branch];
    std::string s = "Root branch, " + branch_text(r, root.branch) + ": " + fmt("%.6f", b.length);
    if (has_bar(b) || b.kind == ConfKind::Unknown) s += " ± " + fmt("%.6f", b.se);
    const std::string label = confidence_label(b);
    if (!label.empty()) s += ", confidence " + label;
    const double boot = support_of(o.support, root.branch);
    if (boot >= 0.0) s += ", support " + fmt("%.0f", boot) + "%";
    notes.push_back(s + ".");
  }
  std::string negatives;
  for (std::size_t k = 0; k < r.branches.size(); ++k)
    if (r.branches[k].length < 0.0)
      negatives += (negatives.empty() ? " " : ", ") + branch_text(r, static_cast<int>(k)) + " " +
                   fmt("%.6f", r.branches[k].length);
  if (!negatives.empty()) notes.push_back("! Negative lengths drawn as zero:" + negatives + ".");
  // Without standard errors the bars and the dashes have no meaning, so the legend explains just
  // the support numbers and dots, and those only when there is support.
  if (report_untested(r)) {
    std::string s = "No standard errors in this report (not tested).";
    if (has_support(o.support))
      s += " Numbers: bootstrap support (%). Dotted: support below " + fmt("%g", kWeakSupport) +
           "%.";
    notes.push_back(s);
  } else {
    std::string s =
        "Bars: ± 1 standard error (dark), ± 1.96 standard errors (light). Dashed: "
        "confidence below " +
        fmt("%g", o.threshold) + "%. Numbers: confidence level (%)";
    if (has_support(o.support))
      s += " / bootstrap support (%). Dotted: support below " + fmt("%g", kWeakSupport) + "%";
    notes.push_back(s + ".");
  }
  return notes;
}

// Appends one element per call, so later calls paint over earlier ones. Only the text content is
// escaped: ids, classes, colours and extra go in as they are, and extra must begin with a blank to
// stay apart from the attribute before it.
struct Svg {
  std::string out;
  void line(const std::string& id, const std::string& cls, double x1, double y1, double x2,
            double y2, const char* colour, double width, const char* dash = nullptr) {
    out += "<line";
    if (!id.empty()) out += " id=\"" + id + "\"";
    out += " class=\"" + cls + "\" x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) +
           "\" y2=\"" + num(y2) + "\" stroke=\"" + colour + "\" stroke-width=\"" + num(width) +
           "\"";
    if (dash) out += std::string(" stroke-dasharray=\"") + dash + "\"";
    out += "/>\n";
  }
  void text(const std::string& id, const std::string& cls, double x, double y, double size,
            const std::string& utf8, const char* extra = "") {
    out += "<text";
    if (!id.empty()) out += " id=\"" + id + "\"";
    out += " class=\"" + cls + "\" x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-size=\"" +
           num(size) + "\"" + extra + ">" + xml_escape(utf8) + "</text>\n";
  }
};

}  // namespace

// Estimates the width in units of the font size, so callers multiply by the size in points. "Ab"
// is 0.667 + 0.556 = 1.223, times 1.12 about 1.37, or close to 11 points at size 8. The layout
// depends on this estimate alone, as no real font is consulted.
double text_width_em(const std::string& utf8) {
  double w = 0.0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The order of the tests matters: the no-break space and the full-width lead bytes must be
    // caught before the general case for lead bytes. Continuation bytes match none of them, so
    // each character is counted once, at its first byte.
    if (c >= 32 && c < 127)
      w += kAdvance[c - 32] / 1000.0;
    else if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xA0)
      w += kAdvance[0] / 1000.0;  // no-break space
    else if (c >= 0xE3 && c <= 0xED)
      w += 1.0;  // CJK and Hangul: full width
    else if (c >= 0xC0 || c < 0x80)
      w += 0.6;  // one character; continuation bytes add nothing
  }
  // The generic face may be a wider one (DejaVu Sans runs about a tenth
  // wider than these widths): better room to spare than text cut.
  return w * 1.12;
}

// Returns two strings, the heading and the details; svg_picture also uses them as the title and
// desc elements. The extension is cut by length, so a name of four characters or fewer stays
// whole.
std::vector<std::string> picture_title(const Report& r, const std::string& file_name) {
  std::string base = file_name;
  if (base.size() > 4) base.erase(base.size() - 4);  // ".tre"
  std::string stem;
  int serial = -1;
  std::string first = report_stem(file_name, stem, serial)
                          ? name_to_utf8(stem) + ", report " + fmt("%04.0f", serial)
                          : name_to_utf8(base);
  const char* kind = r.kind == ReportKind::NJ            ? "neighbor-joining tree"
                     : r.kind == ReportKind::TemporaryME ? "minimum-evolution tree"
                     : r.kind == ReportKind::Candidate   ? "candidate tree"
                                                         : "tree";
  first += ": " + std::string(kind);
  // No-break spaces keep a value with its name when the line is wrapped.
  const std::string nb = "\u00A0";
  std::string second =
      r.sequences ? (r.distance.empty() ? std::string("distance ?") : name_to_utf8(r.distance))
                  : std::string("distance matrix");
  if (r.has_sum) second += ", S" + nb + "=" + nb + fmt("%.6f", r.sum);
  if (r.kind == ReportKind::Candidate && r.has_d) {
    // The blank before the bracket further down is an ordinary one, so a long line can break
    // between the value of D and its test result.
    second += ", D" + nb + "=" + nb + fmt("%.6f", r.d) + nb + "±" + nb;
    if (r.d_untested) {
      second += "?" + nb + "(not tested)";
    } else {
      second += fmt("%.6f", r.sd) + " (" + fmt("%.2f", r.prob) + "%, ";
      second += r.non_significant ? "non-significant at " + fmt("%.0f", r.significance) + "%)"
                                  : std::string("significant)");
    }
  }
  if (r.has_dt) second += ", topological distance" + nb + std::to_string(r.dt);
  return {first, second};
}

std::string svg_path(const std::string& report_path) {
  return plat::replace_extension(report_path, "svg");
}

// The root must come from the same report, since its branch and node are indices into it. The
// width in the options is a wish: the picture grows beyond it when names need more room, and
// widened then tells the caller.
SvgPicture svg_picture(const Report& r, const RootPlace& root, const std::string& file_name,
                       const SvgOptions& o) {
  const RootedTree t = hang_tree(r, root);
  const int count = static_cast<int>(t.nodes.size());
  // The nodes know only their children. The way back is needed later, where a branch starts at its
  // parent's depth.
  std::vector<int> parent(count, -1);
  for (int i = 0; i < count; ++i)
    for (int k : t.nodes[i].kids) parent[k] = i;
  double max_depth = 0.0;
  for (const RNode& k : t.nodes) max_depth = std::max(max_depth, k.depth);

  // How far each node's light bar reaches right of it, in lengths; a bar
  // wider than the whole tree says no more than one as wide.
  std::vector<double> reach(count, 0.0), name_w(count, 0.0);
  std::vector<std::string> names(count);
  double longest = 0.0;  // the largest depth plus reach
  for (int i = 1; i < count; ++i) {
    const RNode& k = t.nodes[i];
    const ReportBranch& b = r.branches[k.branch];
    // Halves of the root branch get no bar, so they reserve no room for one. With a depth of 0.5
    // and an error of 0.4 the bar would reach 0.784 and is capped at 0.5, so one poor estimate
    // cannot squeeze the whole tree.
    if (!k.half && has_bar(b)) reach[i] = max_depth > 0.0 ? std::min(kWide * b.se, max_depth) : 0.0;
    if (k.kids.empty()) {
      names[i] = name_to_utf8(r.full_names[k.node - 1]);
      name_w[i] = text_width_em(names[i]) * kNameSize;
      // The tip's warning mark stands before its name and takes its room from the same line.
      if (!k.half && b.length < 0.0) name_w[i] += text_width_em("! ") * kNameSize;
    }
    longest = std::max(longest, k.depth + reach[i]);
  }

  // Labels stand left of their nodes: the width of each, where it has one.
  std::vector<double> label_w(count, 0.0);
  for (int i = 1; i < count; ++i) {
    const RNode& k = t.nodes[i];
    if (!k.kids.empty() && !k.half)
      label_w[i] = text_width_em(node_label(r.branches[k.branch], o, k.branch)) * kLabelSize;
  }

  // Scale: the widest tree that leaves room for every name; the root moves
  // right where a label near it would stand outside the picture.
  SvgPicture pic;
  double width = o.width_mm * kPtPerMm;
  double x0 = kMargin + kStub, tree_room = 0.0, scale = 0.0;
  // The left edge depends on the scale, because a label near the root may stick out to the left,
  // and the scale depends on the room the left edge leaves. The first pass finds the padding with
  // a plain stub; the second fits the scale to the reduced room, and its own padding is not used.
  for (int pass = 0; pass < 2; ++pass) {
    tree_room = width - kMargin - x0;
    scale = 0.0;
    if (longest > 0.0) {
      scale = tree_room / longest;
      for (int i = 1; i < count; ++i) {
        const double ext = t.nodes[i].depth + reach[i];
        // Each tip limits the scale by its own bar and name. With 400 points of room and a longest
        // reach of 0.5 the scale starts at 800; a tip at 0.4 with a name of 97 points allows (400
        // - 3 - 97) / 0.4 = 750.
        if (t.nodes[i].kids.empty() && ext > 0.0)
          scale = std::min(scale, (tree_room - kGap - name_w[i]) / ext);
      }
      // Long names can push the limit very low or even below zero. The floor keeps the tree at 35
      // % of the room, here 280, and leaves the overflow to the widening below.
      scale = std::max(scale, kMinTreeShare * tree_room / longest);
    }
    double pad = kStub;
    // A label ends kLabelGap left of its node. What its width exceeds the node's distance from the
    // root by has to fit into the padding.
    for (int i = 1; i < count; ++i)
      if (label_w[i] > 0.0) pad = std::max(pad, kLabelGap + label_w[i] - t.nodes[i].depth * scale);
    if (pass == 0) x0 = kMargin + pad;
  }
  double needed = 0.0;
  for (int i = 1; i < count; ++i) {
    const double ext = (t.nodes[i].depth + reach[i]) * scale;
    needed = std::max(needed, t.nodes[i].kids.empty() ? ext + kGap + name_w[i] : ext);
  }
  // The small tolerance keeps rounding from counting as overflow when a name fits exactly. Scale
  // and left edge stay as they are, and only the right side moves out.
  if (needed > tree_room + 1e-9) {
    width = needed + kMargin + x0;
    pic.widened = true;
  }
  // The right end of the tree area, bars included but names not; bars are clipped to it.
  const double right = x0 + longest * scale;
  auto x_of = [&](double depth) { return x0 + depth * scale; };

  // Title, then the tips one pitch apart in drawing order.
  const std::vector<std::string> head = picture_title(r, file_name);
  // The first line in bold, the details smaller.
  struct TitleLine {
    std::string text;
    double size, y;
  };
  std::vector<TitleLine> title;
  double title_y = kMargin;
  for (std::size_t i = 0; i < head.size(); ++i) {
    const double size = i == 0 ? kTitleSize : kSubtitleSize;
    // Wrapping uses the width after any widening, so a wider picture may need fewer title lines.
    for (const std::string& part : wrap(head[i], size, width - 2 * kMargin)) {
      title_y += size * 1.3;
      title.push_back({part, size, title_y - 2.0});
    }
  }
  const double tree_top = title_y + 4.0;
  std::vector<double> y(count, 0.0);
  int tips = 0;
  {
    // An explicit stack gives the drawing order without recursion. Children are pushed last to
    // first, so the first child is taken off first and lies topmost.
    std::vector<int> stack{0}, pre;
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      pre.push_back(v);
      const auto& kids = t.nodes[v].kids;
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
    for (int v : pre)
      if (t.nodes[v].kids.empty()) y[v] = tree_top + kPitch * (tips++ + 0.5);
    // Read backwards, the order has children before their parents, so both outer children already
    // have their heights. Tips at 5.5 and 16.5 below the top put their parent at 11.
    for (auto it = pre.rbegin(); it != pre.rend(); ++it) {
      const auto& kids = t.nodes[*it].kids;
      if (!kids.empty()) y[*it] = (y[kids.front()] + y[kids.back()]) / 2.0;
    }
  }
  const double bar_y = tree_top + kPitch * tips + 6.0;
  std::vector<std::string> notes;
  for (const std::string& note : notes_of(r, root, o))
    for (const std::string& part : wrap(note, kNoteSize, width - 2 * kMargin))
      notes.push_back(part);
  const double note_pitch = kNoteSize * 1.35;
  const double notes_top = bar_y + 6.0 + note_pitch;
  // The subtraction is on an unsigned size, so there must be a note. notes_of adds one about the
  // root in either case, and wrap turns it into at least one line.
  const double height = notes_top + note_pitch * (notes.size() - 1) + kMargin;
  pic.width_mm = width / kPtPerMm;
  pic.height_mm = height / kPtPerMm;

  Svg s;
  // The prefix goes before the ids of groups and elements alike, so pictures with different
  // prefixes can share a document without their ids clashing.
  const std::string& p = o.id_prefix;
  if (o.xml_declaration) s.out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
  // The outer size is in millimetres and the viewBox in points, which makes one user unit one
  // point on paper.
  s.out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
           num(pic.width_mm) + "mm\" height=\"" + num(pic.height_mm) + "mm\" viewBox=\"0 0 " +
           num(width) + " " + num(height) + "\" font-family=\"sans-serif\">\n";
  s.out += "<title>" + xml_escape(head[0]) + "</title>\n<desc>" + xml_escape(head[1]) + "</desc>\n";
  s.out += "<rect x=\"0\" y=\"0\" width=\"" + num(width) + "\" height=\"" + num(height) +
           "\" fill=\"#ffffff\"/>\n";
  s.out += "<g id=\"" + p + "title\">\n";
  // The first heading is recognised by its size, which is copied from the constant and so compares
  // exactly. If both title sizes were made equal, the details would turn bold too.
  for (const TitleLine& line : title)
    s.text("", "title", kMargin, line.y, line.size, line.text,
           line.size == kTitleSize ? " font-weight=\"bold\"" : "");
  s.out += "</g>\n";

  // Bars first, so the branches and their dashes lie over them.
  s.out += "<g id=\"" + p + "errors\">\n";
  for (int i = 1; i < count; ++i) {
    const RNode& k = t.nodes[i];
    if (k.half || !has_bar(r.branches[k.branch])) continue;
    // The bar is centred on the node, at the child end of its branch, and the error is turned into
    // points here. Both ends are clipped to the tree area, so the bar may look shorter on one
    // side.
    const double x = x_of(k.depth), se = r.branches[k.branch].se * scale;
    const std::string id = std::to_string(r.branches[k.branch].child);
    s.line(p + "se196-" + id, "se196", std::max(x0, x - kWide * se), y[i],
           std::min(right, x + kWide * se), y[i], kLight, kBarWide);
    s.line(p + "se-" + id, "se", std::max(x0, x - se), y[i], std::min(right, x + se), y[i], kDark,
           kBarNarrow);
  }
  s.out += "</g>\n<g id=\"" + p + "branches\" stroke-linecap=\"square\">\n";
  // The short line left of the root shows where the tree is hung. It also falls within the
  // padding, which is never less than kStub.
  s.line("", "stub", x0 - kStub, y[0], x0, y[0], "#000000", kStroke);
  for (int i = 1; i < count; ++i) {
    const RNode& k = t.nodes[i];
    const ReportBranch& b = r.branches[k.branch];
    // A branch can be weak in both ways. The class then names both, but only one pattern can be
    // drawn, and the dashes for low confidence take precedence over the dots.
    const bool weak = weak_branch(b, o.threshold);
    const bool weak_boot = weak_support(o.support, k.branch);
    // The two halves of the branch that holds the root: the child's side
    // keeps the branch's id.
    std::string id = p + "branch-" + std::to_string(b.child);
    // Both halves refer to the same report branch and would otherwise share an id. For child 7
    // they become "branch-7" and, on the parent's side, "branch-7-b".
    if (k.half && k.node != b.child) id += "-b";
    std::string cls = weak ? "branch weak" : "branch";
    if (weak_boot) cls += " weak-support";
    s.line(id, cls, x_of(t.nodes[parent[i]].depth), y[i], x_of(k.depth), y[i], "#000000", kStroke,
           weak        ? kDash
           : weak_boot ? kDot
                       : nullptr);
  }
  // A vertical line joins the first and last child, which are the outermost because children are
  // placed in order. A node with a single child continues straight and needs none.
  for (int i = 0; i < count; ++i) {
    const auto& kids = t.nodes[i].kids;
    if (kids.size() > 1)
      s.line("", "join", x_of(t.nodes[i].depth), y[kids.front()], x_of(t.nodes[i].depth),
             y[kids.back()], "#000000", kStroke);
  }
  s.out += "</g>\n<g id=\"" + p + "labels\">\n";
  for (int i = 1; i < count; ++i) {
    const RNode& k = t.nodes[i];
    const ReportBranch& b = r.branches[k.branch];
    const double x = x_of(k.depth);
    const std::string id = std::to_string(b.child);
    const bool negative = !k.half && b.length < 0.0;
    if (k.kids.empty()) {
      // The name starts beyond the light bar, matching the room reserved when the scale was
      // chosen. The shift of 0.35 of the size below puts the letters about level with the branch,
      // since y is the baseline.
      double tx = x + reach[i] * scale + kGap;
      const double ty = y[i] + kNameSize * 0.35;
      if (negative) {
        s.text(p + "negative-" + id, "negative", tx, ty, kNameSize, "!",
               " font-weight=\"bold\" fill=\"#c00000\"");
        tx += text_width_em("! ") * kNameSize;
      }
      s.text(p + "name-" + id, "name", tx, ty, kNameSize, names[i]);
      continue;
    }
    // Labels and marks are skipped on the halves, whose figures stand in the notes. A negative
    // length there is listed in the notes as well.
    if (k.half) continue;
    const std::string label = node_label(b, o, k.branch);
    if (!label.empty())
      s.text(p + "conf-" + id, "conf", x - kLabelGap, y[i] - 2.8, kLabelSize, label,
             (std::string(" text-anchor=\"end\" fill=\"") + kLabelColour + "\"").c_str());
    // On an inner node the mark goes right of the node and under the line, away from the label,
    // which stands above the line to the left.
    if (negative)
      s.text(p + "negative-" + id, "negative", x + 1.5, y[i] + kLabelSize + 0.5, kLabelSize, "!",
             (std::string(" font-weight=\"bold\" fill=\"") + kMarkColour + "\"").c_str());
  }
  s.out += "</g>\n<g id=\"" + p + "scale-bar\">\n";
  // With no depth there is nothing to choose a bar length from, and the scale is zero too, so a
  // sentence takes the place of the bar.
  if (max_depth > 0.0) {
    const double len = scale_bar_length(max_depth);
    const double x1 = x0 + len * scale;
    s.line("", "scale", x0, bar_y, x1, bar_y, "#000000", kStroke);
    s.line("", "tick", x0, bar_y - 2.0, x0, bar_y + 2.0, "#000000", kStroke);
    s.line("", "tick", x1, bar_y - 2.0, x1, bar_y + 2.0, "#000000", kStroke);
    s.text("", "scale-label", x1 + 3.0, bar_y + kLabelSize * 0.35, kLabelSize, scale_bar_text(len));
  } else {
    s.text("", "scale-label", x0, bar_y + kLabelSize * 0.35, kLabelSize,
           "All branch lengths are zero.");
  }
  s.out += "</g>\n<g id=\"" + p + "notes\">\n";
  // The notes were wrapped before the height was computed, so each entry is one finished line, at
  // the same pitch the height allowed for.
  for (std::size_t i = 0; i < notes.size(); ++i)
    s.text("", "note", kMargin, notes_top + note_pitch * i, kNoteSize, notes[i]);
  s.out += "</g>\n</svg>\n";
  pic.text = std::move(s.out);
  return pic;
}

}  // namespace praxol
