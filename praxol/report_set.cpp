/*
 * Gathers the reports of one data set and sets them out as fixed-width text rows. load_report_set
 * splits the chosen path into folder and stem, reads the listed files of that stem and sorts the
 * rows by serial. table_order and smallest_sum_rows return indices into those rows, so the indices
 * hold only while the rows keep their order. wide_corrections looks at the whole set, because the
 * heading and the lines align only when they are given the same layout flag.
 */
#include "praxol/report_set.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "analysis/input/correction_names.h"
#include "platform/platform.h"
#include "praxol/twin_support.h"

namespace praxol {

namespace {

bool ends_with_tre(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".tre";
}

bool same_text_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Returns exactly w bytes. Cutting comes before padding, so w - s.size() cannot wrap below zero.
std::string fit(std::string s, std::size_t w) {
  if (s.size() > w) s.resize(w);
  return s + std::string(w - s.size(), ' ');
}

std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// A correction with its parameter: gamma forms with different parameters
// give S that cannot be compared.
std::string correction_key(const Report& r) {
  // The prefixes keep matrix reports apart from sequence reports, whatever the distance text says.
  // A recognised text enters the key whole, parameter included; another text is reduced to its
  // short form first.
  if (!r.sequences) return "m";
  const fen::CorrectionName* c = fen::correction_of_text(r.distance);
  return c ? "s" + r.distance : "s" + correction_text(r);
}

// Column widths of kind and correction: the wide layout gives the longer
// short names room and shortens one kind.
constexpr std::size_t kKindWidth = 12, kCorrWidth = 7;
// Kind and correction add up to 19 columns in both layouts (12 + 7 and 9 + 10), so the columns
// after them start at the same place.
constexpr std::size_t kWideKindWidth = 9, kWideCorrWidth = 10;

}  // namespace

// "ABCD0012.TRE" gives stem "ABCD" and serial 12; "0012.tre" gives an empty stem and still counts.
// Both outputs are written only on success, which load_report_set relies on to keep its stem empty
// for other names.
bool report_stem(const std::string& file_name, std::string& stem, int& serial) {
  // A report's base name is the data file's whole base name (its first
  // four letters in reports of earlier versions) followed by the serial, so
  // the stem is whatever stands before the last four digits.
  if (!ends_with_tre(file_name)) return false;
  const std::string base = file_name.substr(0, file_name.size() - 4);
  if (base.size() < 4) return false;
  const std::string digits = base.substr(base.size() - 4);
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  stem = base.substr(0, base.size() - 4);
  serial = std::stoi(digits);
  return true;
}

ReportSet load_report_set(const std::string& chosen_path) {
  ReportSet set;
  const std::size_t slash = chosen_path.find_last_of('/');
  set.folder = slash == std::string::npos ? "." : chosen_path.substr(0, slash);
  // A path such as "/x.tre" has its slash at position 0, which leaves the folder empty although it
  // means the root. The prefix below then avoids a doubled slash.
  if (set.folder.empty()) set.folder = "/";
  const std::string chosen =
      slash == std::string::npos ? chosen_path : chosen_path.substr(slash + 1);
  int serial = -1;
  const std::string prefix = set.folder == "/" ? "/" : set.folder + "/";
  if (!report_stem(chosen, set.stem, serial)) {
    // A report not named by the writer's rule is a data set of its own.
    ReportRow row{chosen_path, chosen, -1, read_report(chosen_path), {}};
    row.support = read_twin_support(row.report, row.path);
    set.rows.push_back(row);
    return set;
  }
  for (const plat::DirEntry& e : plat::list_dir(set.folder, "*.*")) {
    if (e.is_dir) continue;
    std::string stem;
    int s = -1;
    if (!report_stem(e.name, stem, s) || !same_text_ignoring_case(stem, set.stem)) continue;
    // Two names that differ only in case are one file on the target system.
    bool seen = false;
    // The first listed name with a serial wins. This also leaves the serials unique, so the sort
    // below has no ties to settle.
    for (const ReportRow& r : set.rows) seen = seen || r.serial == s;
    if (seen) continue;
    ReportRow row{prefix + e.name, e.name, s, read_report(prefix + e.name), {}};
    row.support = read_twin_support(row.report, row.path);
    set.rows.push_back(std::move(row));
  }
  std::sort(set.rows.begin(), set.rows.end(),
            [](const ReportRow& a, const ReportRow& b) { return a.serial < b.serial; });
  return set;
}

std::vector<int> table_order(const ReportSet& set, bool by_sum) {
  std::vector<int> order(set.rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  if (by_sum) {
    auto has = [&](int i) { return set.rows[i].report.error == 0 && set.rows[i].report.has_sum; };
    // Rows without a usable S compare as equal to each other and after the rest, and the stable
    // sort keeps such ties in row order. With S of 1.2, none and 0.9 the result is 2, 0, 1.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      if (has(a) != has(b)) return has(a);
      if (!has(a)) return false;
      return set.rows[a].report.sum < set.rows[b].report.sum;
    });
  }
  return order;
}

std::vector<int> smallest_sum_rows(const ReportSet& set) {
  // S of trees from different corrections are not comparable: each
  // correction has its own smallest.
  std::vector<int> out;
  std::vector<std::string> done;
  for (std::size_t i = 0; i < set.rows.size(); ++i) {
    // The first usable row of a correction handles its whole group, and done makes later members
    // skip. The inner loops can therefore start at i: an earlier member would already have entered
    // the key.
    const Report& first = set.rows[i].report;
    if (first.error || !first.has_sum) continue;
    const std::string corr = correction_key(first);
    if (std::find(done.begin(), done.end(), corr) != done.end()) continue;
    done.push_back(corr);
    double best = first.sum;
    for (std::size_t k = i; k < set.rows.size(); ++k) {
      const Report& r = set.rows[k].report;
      if (!r.error && r.has_sum && correction_key(r) == corr) best = std::min(best, r.sum);
    }
    for (std::size_t k = i; k < set.rows.size(); ++k) {
      const Report& r = set.rows[k].report;
      // Exact comparison works here because best is a copy of one of these same values. Rows that
      // tie for the smallest are all reported.
      if (!r.error && r.has_sum && correction_key(r) == corr && r.sum == best)
        out.push_back(static_cast<int>(k));
    }
  }
  // Rows were added group by group, so groups that interleave in the table leave the list out of
  // row order.
  std::sort(out.begin(), out.end());
  return out;
}

std::string kind_text(ReportKind k) {
  switch (k) {
    case ReportKind::NJ:
      return "NJ";
    case ReportKind::TemporaryME:
      return "temporary ME";
    case ReportKind::Candidate:
      return "candidate";
    default:
      return "?";
  }
}

std::string correction_text(const Report& r) {
  if (!r.sequences) return "matrix";
  if (const fen::CorrectionName* c = fen::correction_of_text(r.distance)) return c->short_name;
  // Texts of other writers, by their telling word.
  struct Short {
    const char* word;
    const char* text;
  };
  // The first match wins, so the order matters: a text with both "Kimura" and "Gamma" gives "K2P",
  // and "Gamma" is reached only when no model word above it occurs.
  static const Short kShort[] = {{"Proportion", "p-dist"},
                                 {"Amino", "Poisson"},
                                 {"Jukes", "JC69"},
                                 {"Kimura", "K2P"},
                                 {"Gamma", "Gamma"}};
  for (const Short& s : kShort)
    if (r.distance.find(s.word) != std::string::npos) return s.text;
  return r.distance.empty() ? "?" : r.distance;
}

bool wide_corrections(const ReportSet& set) {
  for (const ReportRow& row : set.rows)
    if (!row.report.error && correction_text(row.report).size() > kCorrWidth) return true;
  return false;
}

bool set_has_support(const ReportSet& set) {
  for (const ReportRow& row : set.rows)
    if (has_support(row.support)) return true;
  return false;
}

std::string support_text(const ReportRow& row) {
  // A negative value stands for no support at all, and the cell then stays empty.
  const double least = least_support(row.support);
  return least < 0.0 ? std::string() : "support min " + fmt("%.0f", least) + "%";
}

std::string table_heading(bool wide, bool support) {
  const std::size_t kind = wide ? kWideKindWidth : kKindWidth;
  const std::size_t corr = wide ? kWideCorrWidth : kCorrWidth;
  // \xF1 is the plus-minus sign as a single byte, so fit, which counts bytes, gives it one column.
  // The parts before "Dt" take 78 columns, which leaves exactly two for it.
  return fit(" Ser. " + fit("Kind", kind + 1) + "OTUs " + fit("Corr.", corr + 1) + fit("S", 11) +
                 fit(support ? "D \xF1 sD / support" : "D \xF1 sD", 18) + fit("Conf.", 8) +
                 fit("Signif.", 9) + "Dt",
             80);
}

// Columns, each but the last followed by a blank: mark 1 (no blank),
// serial 4, kind 12, OTUs 4, correction 7, S 10, D ± sD 17, confidence 7,
// significance 8, Dt 2.
std::string table_line(const ReportRow& row, bool wide) {
  std::string s = " ";
  s += row.serial >= 0 ? fmt("%04.0f", row.serial) : std::string("----");
  s += ' ';
  const Report& r = row.report;
  // An unreadable report shows its error text across the remaining columns, and none of its other
  // fields are used.
  if (r.error) return fit(s + std::string(report_error_text(r.error)), 80);
  std::string kind = kind_text(r.kind);
  // "temporary ME" has 12 characters and would be cut in the 9-column kind.
  if (wide && r.kind == ReportKind::TemporaryME) kind = "temp. ME";
  s += fit(kind, wide ? kWideKindWidth : kKindWidth) + ' ';
  s += fmt("%4.0f", r.n) + ' ';
  s += fit(correction_text(r), wide ? kWideCorrWidth : kCorrWidth) + ' ';
  s += r.has_sum ? fit(fmt("%.6f", r.sum), 10) : fit("-", 10);
  s += ' ';
  // Only a candidate with a D fills the test columns. Other rows use the same place for their
  // support, which may run on into the columns to the right.
  if (r.kind == ReportKind::Candidate && r.has_d) {
    std::string d = fmt("%.5f", r.d) + "\xF1";
    d += r.d_untested ? std::string("?") : fmt("%.5f", r.sd);
    s += fit(d, 18);
    if (r.d_untested) {
      s += fit("-", 8) + fit("untested", 9);
    } else {
      s += fit(fmt("%.2f%%", r.prob), 8);
      s += fit(r.non_significant ? "no " + fmt("%.0f%%", r.significance) : std::string("yes"), 9);
    }
    s += r.has_dt ? std::to_string(r.dt) : std::string("-");
  } else {
    s += support_text(row);
  }
  return fit(s, 80);
}

}  // namespace praxol
