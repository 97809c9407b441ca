#include "praxol/report_reader.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "platform/platform.h"

namespace praxol {

const char kFormatWrong[] = "Data format of the input file is wrong!";

namespace {

constexpr unsigned char kPlusMinus = 0xF1;

// The package's text reader over the whole file.
struct Tokens {
  std::string_view s;
  std::size_t pos = 0;
  bool ended_line = false;  // the last number consumed a line feed

  bool at_end() const { return pos >= s.size(); }
  int peek() const { return at_end() ? -1 : static_cast<unsigned char>(s[pos]); }
  int take() { return at_end() ? -1 : static_cast<unsigned char>(s[pos++]); }

  void skip_space(bool line_ends) {
    while (!at_end()) {
      const char c = s[pos];
      if (c == ' ' || c == '\t' || (line_ends && (c == '\r' || c == '\n')))
        ++pos;
      else
        break;
    }
  }

  // Digits up to the first non-digit, which is consumed; a digit that
  // would pass 65535 ends the number.
  unsigned number() {
    skip_space(true);
    uint32_t v = 0;
    while (!at_end() && s[pos] >= '0' && s[pos] <= '9') {
      const uint32_t next = v * 10 + static_cast<uint32_t>(s[pos] - '0');
      if (next > 65535) break;
      v = next;
      ++pos;
    }
    ended_line = take() == '\n';
    return v;
  }

  std::string word() {
    skip_space(true);
    std::string w;
    while (!at_end() && static_cast<unsigned char>(s[pos]) > ' ' && w.size() < 80) w += s[pos++];
    return w;
  }

  // Sign, digits, fraction, exponent; the character after it is consumed.
  bool real(double& out) {
    skip_space(false);
    const std::size_t start = pos;
    if (!at_end() && (s[pos] == '+' || s[pos] == '-')) ++pos;
    std::size_t digits = 0;
    while (!at_end() && s[pos] >= '0' && s[pos] <= '9') ++pos, ++digits;
    if (!at_end() && s[pos] == '.') {
      ++pos;
      while (!at_end() && s[pos] >= '0' && s[pos] <= '9') ++pos, ++digits;
    }
    if (digits > 0 && !at_end() && (s[pos] == 'e' || s[pos] == 'E')) {
      std::size_t save = pos++;
      if (!at_end() && (s[pos] == '+' || s[pos] == '-')) ++pos;
      std::size_t exp_digits = 0;
      while (!at_end() && s[pos] >= '0' && s[pos] <= '9') ++pos, ++exp_digits;
      if (exp_digits == 0) pos = save;
    }
    const std::string text(s.substr(start, pos - start));
    out = digits > 0 ? std::strtod(text.c_str(), nullptr) : 0.0;
    return digits > 0;
  }

  std::string rest_of_line() {
    std::string r;
    while (!at_end() && s[pos] != '\r' && s[pos] != '\n') r += s[pos++];
    skip_line_end();
    return r;
  }

  void skip_line_end() {
    if (!at_end() && s[pos] == '\r') ++pos;
    if (!at_end() && s[pos] == '\n') ++pos;
  }
};

// A report holds single-precision values: anything beyond them is no value
// the analysis wrote, and would overflow what is computed from it.
bool fits(double v) {
  return std::isfinite(v) && std::fabs(v) <= FLT_MAX;
}

// The node records the display program's reader links, kept only to find
// the same faults it finds.
struct LinkNode {
  int parent = 0;
  int first = 0;
  int second = 0;
  bool otu = false;
};

struct Linker {
  std::vector<LinkNode> nodes;  // 1..2n-1; 2n-1 is the display root
  int root = 0;
  bool root_placed = false;

  bool attach(int x, int y) {
    LinkNode& p = nodes[y];
    if (!p.first)
      p.first = x;
    else if (!p.second)
      p.second = x;
    else
      return false;
    nodes[x].parent = y;
    return true;
  }

  // Larger number P, smaller C; false for "Inconsistent branching pattern".
  bool link(int P, int C) {
    LinkNode& c = nodes[C];
    LinkNode& p = nodes[P];
    if (!c.parent && (!p.first || !p.second)) return attach(C, P);
    if (p.parent) return false;
    if (!c.parent && !root_placed) {
      root_placed = true;
      nodes[root].first = C;
      nodes[root].second = P;
      c.parent = root;
      p.parent = root;
      return true;
    }
    if (c.otu) return false;
    if (!c.first || !c.second) return attach(P, C);
    return false;
  }
};

std::string trim(std::string t) {
  const std::size_t b = t.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const std::size_t e = t.find_last_not_of(" \t");
  return t.substr(b, e - b + 1);
}

// The name as the display program keeps it: 32 characters at most, outer
// blanks removed.
std::string otu_name(const std::string& line) {
  return trim(line.substr(0, 32));
}

// The rest of a branch line after its standard error: "  97.50%",
// " 12.00% (Roughly)", "   0.00% (?)", " 0% (not tested)".
void read_ending(const std::string& text, ReportBranch& b) {
  if (text.find("(not tested)") != std::string::npos) {
    b.kind = ConfKind::NotTested;
    return;
  }
  if (text.find("(?)") != std::string::npos) {
    b.kind = ConfKind::Unknown;
    return;
  }
  Tokens t{text};
  double v = 0.0;
  if (!t.real(v)) {
    b.kind = ConfKind::Missing;
    return;
  }
  b.conf = v;
  b.kind = text.find("(Roughly)") != std::string::npos ? ConfKind::Roughly : ConfKind::Level;
}

bool starts_with(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}

// "D ± sd(D) (Significance) = D ± sD (P%[: Non-significant at L% level!])"
void read_candidate(const std::string& line, Report& r) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return;
  Tokens t{std::string_view(line).substr(eq + 1)};
  if (!t.real(r.d) || !fits(r.d)) {
    r.d = 0.0;
    return;
  }
  r.kind = ReportKind::Candidate;
  r.has_d = true;
  t.skip_space(false);
  if (t.peek() == kPlusMinus) t.take();
  t.skip_space(false);
  if (t.peek() == '?') {
    r.d_untested = true;
    return;
  }
  t.real(r.sd);
  t.skip_space(false);
  if (t.peek() == '(') t.take();
  t.real(r.prob);
  const std::size_t ns = line.find("Non-significant at");
  if (ns != std::string::npos) {
    r.non_significant = true;
    Tokens l{std::string_view(line).substr(ns + 18)};
    l.real(r.significance);
  }
  for (double* v : {&r.sd, &r.prob, &r.significance})
    if (!fits(*v)) *v = 0.0;
}

void read_tail(Tokens& t, Report& r) {
  while (!t.at_end()) {
    const std::string line = t.rest_of_line();
    const std::string_view l = line;
    if (starts_with(l, "Distance:")) {
      r.distance = trim(line.substr(9));
    } else if (starts_with(l, "Sum of branch lengths:")) {
      Tokens v{l.substr(22)};
      r.has_sum = v.real(r.sum) && fits(r.sum);
      if (!r.has_sum) r.sum = 0.0;
    } else if (l.find("neighbor-joining tree") != std::string_view::npos) {
      r.kind = ReportKind::NJ;
    } else if (l.find("temporary minimum evolution tree") != std::string_view::npos) {
      r.kind = ReportKind::TemporaryME;
    } else if (starts_with(l, "D ") && l.find("sd(D)") != std::string_view::npos) {
      read_candidate(line, r);
    } else if (starts_with(l, "Topological distance")) {
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos) {
        Tokens v{l.substr(eq + 1)};
        double dt = 0;
        // A count of rearrangements: a whole number below 2n.
        if (v.real(dt) && dt >= 0.0 && dt <= 2.0 * r.n && dt == std::floor(dt)) {
          r.has_dt = true;
          r.dt = static_cast<int>(dt);
          r.kind = ReportKind::Candidate;
        }
      }
    }
  }
}

// The branch lines must form one tree: OTUs at the tips, interior nodes of
// degree three, no cycle. The display program's linking rules let some
// impossible files through; praxol refuses them with the same message.
bool is_tree(const Report& r) {
  const int nodes = 2 * r.n - 2;
  std::vector<int> degree(nodes + 1, 0), up(nodes + 1);
  std::iota(up.begin(), up.end(), 0);
  auto find = [&](int x) {
    while (up[x] != x) x = up[x] = up[up[x]];
    return x;
  };
  for (const ReportBranch& b : r.branches) {
    if (b.child < 1 || b.child > nodes || b.parent < 1 || b.parent > nodes) return false;
    ++degree[b.child];
    ++degree[b.parent];
    const int x = find(b.child), y = find(b.parent);
    if (x == y) return false;
    up[x] = y;
  }
  for (int v = 1; v <= nodes; ++v)
    if (degree[v] != (v <= r.n ? 1 : 3)) return false;
  return true;
}

Report fail(int code) {
  Report r;
  r.error = code;
  return r;
}

}  // namespace

std::string_view report_error_text(int error) {
  switch (error) {
    case 1:
      return "Wrong file header, there must be no. of OTUs";
    case 2:
      return "Wrong ID number for OTU was found";
    case 3:
      return "Wrong ID number for node was found";
    case 4:
      return "Inconsistent branching pattern was found";
    case 5:
      return "Unidentified file format error";
    case 6:
      return "Cannot open file";
    default:
      return "";
  }
}

Report parse_report(std::string_view text) {
  Tokens t{text};
  Report r;
  const unsigned n = t.number();
  if (n == 0) return fail(1);
  // The word after the count tells sequence data from a distance matrix.
  if (!t.ended_line) r.sequences = trim(t.rest_of_line()).rfind("sequences", 0) == 0;
  r.n = static_cast<int>(n);
  for (unsigned i = 1; i <= n; ++i) {
    if (t.number() != i) return fail(2);
    const std::string line = t.ended_line ? std::string() : t.rest_of_line();
    r.names.push_back(otu_name(line));
    r.full_names.push_back(trim(line));
  }
  const int top = 2 * r.n - 1;
  Linker link;
  link.nodes.resize(top + 1);
  for (int i = 1; i <= r.n; ++i) link.nodes[i].otu = true;
  link.root = top;
  for (int k = 0; k < 2 * r.n - 3; ++k) {
    const int a = static_cast<int>(t.number());
    t.word();
    const int b = static_cast<int>(t.number());
    if (a == 0 || a >= top || b == 0 || b >= top) return fail(3);
    if (a <= r.n && b <= r.n) return fail(4);
    if (a == b) return fail(5);
    if (!link.link(a > b ? a : b, a > b ? b : a)) return fail(4);
    ReportBranch br;
    br.child = a;
    br.parent = b;
    if (!t.ended_line) {
      t.real(br.length);
      t.skip_space(false);
      if (t.peek() == kPlusMinus) {
        t.take();
        t.real(br.se);
        read_ending(t.rest_of_line(), br);
      } else {
        // A line that ends after its length: no standard error.
        t.rest_of_line();
      }
    }
    // An overflowing exponent would leave infinities to scale by.
    if (!fits(br.length)) br.length = 0.0;
    if (!fits(br.se)) br.se = 0.0;
    if (!fits(br.conf)) br.conf = 0.0;
    r.branches.push_back(br);
  }
  if (!link.root_placed || !is_tree(r)) return fail(4);
  read_tail(t, r);
  return r;
}

bool read_file_bytes(const std::string& path, std::string& text) {
  text.clear();
  std::FILE* f = plat::open_file(path, "rb");
  if (!f) return false;
  char buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  return !bad;
}

Report read_report(const std::string& path) {
  std::string text;
  if (!read_file_bytes(path, text)) return fail(6);
  return parse_report(text);
}

bool report_untested(const Report& r) {
  for (const ReportBranch& b : r.branches)
    if (b.kind != ConfKind::NotTested && b.kind != ConfKind::Missing) return false;
  return true;
}

}  // namespace praxol
