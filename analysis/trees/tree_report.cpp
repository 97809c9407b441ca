#include "analysis/trees/tree_report.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_dialogs.h"
#include "analysis/driver/option_values.h"
#include "analysis/driver/screen_text.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/trees/least_squares.h"
#include "analysis/trees/report_summary.h"
#include "analysis/variance/branch_sd.h"
#include "analysis/variance/covariance.h"
#include "newick/newick_writer.h"
#include "platform/path_names.h"
#include "platform/platform.h"
#include "uikit/input.h"
#include "uikit/screen_frame.h"

namespace fen {

void (*report_written)(const std::string& path) = nullptr;

namespace {

constexpr char kPlusMinus = '\xF1';
constexpr int32_t kLastSerial = 9999;

// Branches already linked while the parent links are derived: a matrix that
// is no tree must not send the recursion round in circles.
std::vector<uint8_t> linked;

void appendf(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* fmt, ...) {
  char buf[256];
  va_list args;
  va_start(args, fmt);
  int len = std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  if (len < 0) return;
  if (static_cast<std::size_t>(len) < sizeof buf) {
    out.append(buf, static_cast<std::size_t>(len));
    return;
  }
  std::string big(static_cast<std::size_t>(len) + 1, '\0');
  va_start(args, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, args);
  va_end(args);
  big.resize(static_cast<std::size_t>(len));
  out += big;
}

// The data file's path without its extension: every report name begins
// with the whole base name, so CYTB12 and CYTB13 never share reports.
std::string report_stem() {
  return plat::without_extension(Imechko);
}

bool same_ignoring_case(const std::string& a, std::size_t from, const std::string& b) {
  if (a.size() < from + b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[from + i]), y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

// The standard error as the report prints it: 0 when there is none.
float shown_sd(float sd) {
  return std::isfinite(sd) && sd > 0.0f ? sd : 0.0f;
}

// What a branch line ends with, and its confidence level in percent.
nwk::Support branch_support(float le, float sd, double& cp) {
  cp = 0.0;
  if (VarType != kVarRough && VarType != kVarFullFile && VarType != kVarOnDemand)
    return nwk::Support::NotTested;
  if (!(sd > 0.0f) || !std::isfinite(sd)) return nwk::Support::Unknown;
  cp = 100.0 * confidence_level(static_cast<double>(le) / sd);
  return VarType == kVarRough ? nwk::Support::Roughly : nwk::Support::Level;
}

void append_confidence(std::string& out, float le, float sd) {
  double cp = 0.0;
  switch (branch_support(le, sd, cp)) {
    case nwk::Support::NotTested:
      out += " 0% (not tested)\n";
      return;
    case nwk::Support::Unknown:
      out += "   0.00% (?)\n";
      return;
    case nwk::Support::Roughly:
      appendf(out, " %7.2f%% (Roughly)\n", cp);
      return;
    case nwk::Support::Level:
      appendf(out, " %7.2f%%\n", cp);
      return;
  }
}

void append_status(std::string& out) {
  if (FirstTree == 1) {
    out += NJTree == 1 ? " This is the neighbor-joining tree \n"
                       : " This is the temporary minimum evolution tree. \n";
    return;
  }
  if (D_untested == 1) {
    appendf(out, "D %c sd(D) (Significance) = %f %c ? (D could not be tested: saturated pairs)\n",
            kPlusMinus, D, kPlusMinus);
  } else {
    appendf(out, "D %c sd(D) (Significance) = %f %c %f (%f%%", kPlusMinus, D, kPlusMinus, sD,
            100.0 * Prob);
    if (Prob < Significance)
      appendf(out, ": Non-significant at %2.0f%% level!)\n", 100.0 * Significance);
    else
      out += ")\n";
  }
  appendf(out, "Topological distance = %d \n", Dt);
}

// The report's lines end with CR LF.
// Written whole or not at all: an interrupted run leaves the old report.
bool write_text_file(const std::string& path, const std::string& text) {
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  // Not synced: a search may write thousands, and the rename alone keeps a
  // killed run from leaving half a report.
  return plat::write_whole_file(path, crlf, nullptr, false);
}

void warn_not_written(const std::string& what, const std::string& name) {
  const std::string before = " Could not write the " + what + " ", after = "! ";
  // A message box shows 69 characters: the name gives way, not the warning.
  kit::OK(before + file_label(name, 69 - before.size() - after.size()) + after);
}

// The Newick twin and the summary line of the report just written.
void write_companions(const std::string& report, int32_t serial) {
  const std::string twin = twin_name(serial);
  const std::string text = nwk::newick_text(newick_tree());
  if (text.empty() || !plat::write_whole_file(twin, text, nullptr))
    warn_not_written("Newick file", twin);
  if (!append_summary(report, serial, plat::now()))
    warn_not_written("summary table", summary_name());
}

// Serials have four digits: a report past 9999 would take an earlier one's
// name, so it is not written; the first time a box says so, later ones are
// counted on the bottom line.
void refuse_past_last_serial() {
  const int32_t skipped = number_of_saved_trees - (kLastSerial + 1);
  if (skipped == 1) {
    kit::OK(" Report numbers 0000-9999 are used up: no more reports in this run! ");
  } else {
    char note[80];
    std::snprintf(note, sizeof note, " Trees not reported (report numbers used up): %ld ",
                  static_cast<long>(skipped));
    bottom_note(note);
  }
}

}  // namespace

std::string report_text() {
  const int n = number_of_OTU;
  std::string out;
  appendf(out, OnlyMatrix == 1 ? "%d OTUs \n" : "%d sequences \n", n);
  for (int i = 0; i < n; ++i)
    appendf(out, "%d %s\n", i + 1,
            static_cast<std::size_t>(i) < names.size() ? names[i].c_str() : "");
  for (int k = 0; k < 2 * n - 3; ++k) {
    const float le = Le[k];
    const float sd = shown_sd(Sd[k]);
    appendf(out, "%3d and %3d  %f %c %f ", k + 1, with_whom[k] + 1, le, kPlusMinus, sd);
    append_confidence(out, le, sd);
  }
  if (OnlyMatrix != 1) appendf(out, "Distance: %s \n", correction_text().c_str());
  appendf(out, "Sum of branch lengths: %f\n", Sum);
  append_status(out);
  for (int i = 0; i < n - 3; ++i) {
    for (int j = 0; j < n; ++j) {
      const int bit = topo[i][j];
      if (bit >= 0 && bit <= 9)
        out += static_cast<char>('0' + bit);
      else
        appendf(out, "%d", bit);
    }
    out += "\n";
  }
  out += "\n";
  return out;
}

nwk::Tree newick_tree() {
  const int n = number_of_OTU;
  nwk::Tree t;
  t.names.assign(names.begin(), names.begin() + std::min<std::size_t>(names.size(), n));
  t.names.resize(static_cast<std::size_t>(n));
  for (int k = 0; k < 2 * n - 3; ++k) {
    nwk::Branch b;
    b.child = k + 1;
    b.parent = with_whom[k] + 1;
    // The report's printed values, so that the twin made again from the
    // report file has the same bytes.
    b.length = Le[k];
    b.se = shown_sd(Sd[k]);
    b.support = branch_support(Le[k], shown_sd(Sd[k]), b.conf);
    t.branches.push_back(b);
  }
  t.saturated_pairs = saturated_pairs();
  return t;
}

std::string twin_name(int32_t serial) {
  std::string name = report_name(serial);
  kit::filnam(name, "nwk");
  return name;
}

std::string report_name(int32_t serial) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4d.", static_cast<int>(serial));
  for (int i = 0; i < 4; ++i)
    if (buf[i] == ' ') buf[i] = '0';
  ext = buf;
  std::string name = report_stem() + ext;
  kit::filnam(name, "tre");
  return name;
}

int32_t first_serial_after_reports() {
  for (int32_t s = kLastSerial; s >= 0; --s)
    if (plat::file_exists(report_name(s))) return s + 1;
  return 0;
}

namespace {

// The interior rows by a hash of their split while fix_with_whom runs, so
// that each lookup reads the rows of that split only (in a tree, one) and
// not every row: the first row in order with the split is the one the scan
// finds. Empty: every row is scanned.
std::unordered_multimap<uint64_t, int> rows_by_split;
std::vector<uint64_t> split_label;

uint64_t mixed(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// XOR of the labels of one side, the same for both sides' marks.
template <class InSide>
uint64_t split_hash(int n, InSide in_side) {
  uint64_t h = 0;
  const bool flip = in_side(0);
  for (int i = 0; i < n; ++i)
    if (in_side(i) != flip) h ^= split_label[static_cast<std::size_t>(i)];
  return h;
}

void index_rows_by_split() {
  const int n = number_of_OTU;
  split_label.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    split_label[static_cast<std::size_t>(i)] = mixed(0x9E3779B97F4A7C15ull * (i + 1));
  rows_by_split.clear();
  for (int r = n; r <= 2 * n - 4; ++r) {
    const std::vector<int8_t>& row = branch[r];
    rows_by_split.emplace(split_hash(n, [&row](int i) { return row[i] == 1 || row[i] == 2; }), r);
  }
}

}  // namespace

int find_matching(int& side) {
  const int n = number_of_OTU;
  int ones = 0, one = -1;
  for (int i = 0; i < n; ++i)
    if (part1[i]) {
      ++ones;
      one = i;
    }
  if (ones == 1) {
    side = -1;
    return one;
  }
  if (ones > 1 && ones < n && !rows_by_split.empty()) {
    const auto range =
        rows_by_split.equal_range(split_hash(n, [](int i) { return part1[i] != 0; }));
    int first = -1;
    for (auto it = range.first; it != range.second; ++it)
      if (first < 0 || it->second < first) {
        const std::vector<int8_t>& row = branch[it->second];
        bool same = true, opposite = true;
        for (int j = 0; j < n && (same || opposite); ++j) {
          const int8_t in = row[j] == 1 || row[j] == 2 ? 1 : 0;
          if (part1[j] != in) same = false;
          if (part1[j] != 1 - in) opposite = false;
        }
        if (same || opposite) {
          first = it->second;
          side = same ? 0 : 1;
        }
      }
    if (first >= 0) return first;
  } else if (ones > 1 && ones < n) {
    for (int r = n; r <= 2 * n - 4; ++r) {
      const std::vector<int8_t>& row = branch[r];
      bool same = true, opposite = true;
      for (int j = 0; j < n && (same || opposite); ++j) {
        part2[j] = row[j] == 1 || row[j] == 2 ? 1 : 0;
        if (part1[j] != part2[j]) same = false;
        if (part1[j] != 1 - part2[j]) opposite = false;
      }
      if (same) {
        side = 0;
        return r;
      }
      if (opposite) {
        side = 1;
        return r;
      }
    }
  }
  plat::console_write("Incorrect tree structure!!!!");
  side = 0;
  return -1;
}

int find_whom(int side, int ancestor) {
  const int n = number_of_OTU;
  const int r = ancestor == 2 * n - 3 ? 2 * n - 4 : ancestor;
  for (int c = 2 * side + 1; c <= 2 * side + 2; ++c) {
    for (int i = 0; i < n; ++i) part1[i] = branch[r][i] == c ? 1 : 0;
    int s = 0;
    const int b = find_matching(s);
    if (b < 0 || linked[b]) return 0;
    linked[b] = 1;
    with_whom[b] = static_cast<int16_t>(ancestor);
    if (b >= n && !find_whom(s, b)) return 0;
  }
  return 1;
}

int fix_with_whom() {
  const int n = number_of_OTU;
  part1.assign(n, 0);
  part2.assign(n, 0);
  linked.assign(2 * n - 3, 0);
  with_whom[2 * n - 4] = static_cast<int16_t>(2 * n - 3);
  linked[2 * n - 4] = 1;
  index_rows_by_split();
  int ok = find_whom(0, 2 * n - 3) && find_whom(1, 2 * n - 4);
  rows_by_split.clear();
  if (ok)
    for (uint8_t l : linked)
      if (!l) ok = 0;
  std::vector<int8_t>().swap(part1);
  std::vector<int8_t>().swap(part2);
  std::vector<uint8_t>().swap(linked);
  return ok;
}

namespace {
int interrupted_report = 0;
}  // namespace

int report_interrupted() {
  return interrupted_report;
}

void reset_report_state() {
  report_written = nullptr;
  interrupted_report = 0;
  std::vector<uint8_t>().swap(linked);
}

int save_detailed_tree() {
  const int n = number_of_OTU;
  Le = f_vector(2 * n - 3);
  Sd = f_vector(2 * n - 3);
  interrupted_report = 0;
  const int got = VarType == kVarOnDemand ? l_and_sdl_for_large_tree() : l_and_sdl_from_file();
  if (got == 2) {
    // No half report: the tree is left unreported and the job ends.
    interrupted_report = 1;
    std::vector<float>().swap(Le);
    std::vector<float>().swap(Sd);
    return 0;
  }
  if (!got && (VarType == kVarRough || VarType == kVarFullFile)) warn_covariance_file();

  double sum = 0.0;
  for (float le : Le) sum += le;
  Sum = static_cast<float>(sum);
  if (FirstTree == 1) {
    recompute_y_vector();
    S_ME = Sum;
  }

  int written = 0;
  if (!fix_with_whom()) {
    // Its serial is used up, so the reports' names still count every tree.
    ++number_of_saved_trees;
    kit::OK(" Incorrect tree structure: this tree is not reported! ");
  } else if (number_of_saved_trees > kLastSerial) {
    ++number_of_saved_trees;
    refuse_past_last_serial();
  } else {
    const int32_t serial = number_of_saved_trees;
    const std::string name = report_name(serial);
    ++number_of_saved_trees;
    if (write_text_file(name, report_text())) {
      written = 1;
      write_companions(name, serial);
      if (report_written) report_written(name);
    } else {
      warn_not_written("tree report", name);
    }
  }
  std::vector<float>().swap(Le);
  std::vector<float>().swap(Sd);
  return written;
}

bool is_report_file(const std::string& name, const std::string& base) {
  if (!same_ignoring_case(name, 0, base) || name.size() < base.size() + 4) return false;
  for (std::size_t i = base.size(); i < base.size() + 4; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  const std::size_t rest = name.size() - base.size() - 4;
  for (const std::string ext : {".tre", ".nwk", ".con.nwk"})
    if (rest == ext.size() && same_ignoring_case(name, base.size() + 4, ext)) return true;
  return false;
}

namespace {

// The files of the data set in Imechko that a new analysis starts anew.
std::vector<std::string> report_files() {
  const std::string stem = report_stem();
  const std::size_t start = plat::name_start(stem);
  const std::string dir = start == 0 ? plat::current_dir() : stem.substr(0, start - 1);
  const std::string base = stem.substr(start);
  const std::string prefix = dir.empty() || dir == "/" ? "/" : dir + "/";
  std::vector<std::string> files;
  // Matched here rather than by a wildcard: a '?' or '*' in the data set's
  // own name must not widen the pattern.
  for (const plat::DirEntry& e : plat::list_dir(dir.empty() ? "/" : dir, "*.*"))
    if (!e.is_dir && is_report_file(e.name, base)) files.push_back(prefix + e.name);
  return files;
}

}  // namespace

int has_reports() {
  return report_files().empty() ? 0 : 1;
}

int kill_trees() {
  if (!plat::file_exists(report_name(0))) return 0;
  int deleted = 0;
  for (const std::string& f : report_files())
    if (plat::remove_file(f)) ++deleted;
  const std::string table = report_stem() + ".tsv";
  if (plat::file_exists(table) && plat::remove_file(table)) ++deleted;
  return deleted > 0 ? 1 : 0;
}

}  // namespace fen
