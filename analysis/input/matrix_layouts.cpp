#include "analysis/input/matrix_layouts.h"

#include <cctype>
#include <cmath>
#include <unordered_map>

namespace fen {

namespace {

constexpr std::size_t kNameCells = 79;
constexpr int32_t kMostOTUs = 32767;
constexpr std::size_t kStrictName = 10;
// Two programs rarely print a distance with the same rounding twice; beyond
// this the two halves of a square matrix disagree.
constexpr double kSymmetry = 1e-6;

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

struct Line {
  std::string text;  // without its line end
  int32_t number = 0;
  bool ended = false;  // a line feed followed it
};

std::vector<Line> split_lines(const std::string& text) {
  std::vector<Line> lines;
  std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int32_t number = 1;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    Line l;
    l.number = number++;
    l.ended = end != std::string::npos;
    if (!l.ended) end = text.size();
    l.text = text.substr(at, end - at);
    if (!l.text.empty() && l.text.back() == '\r') l.text.pop_back();
    lines.push_back(std::move(l));
    at = end + 1;
  }
  return lines;
}

bool blank_line(const std::string& s) {
  for (char c : s)
    if (!is_blank(c)) return false;
  return true;
}

std::string trimmed(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && is_blank(s[a])) ++a;
  while (b > a && is_blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

std::string cut_name(std::string name) {
  if (name.size() > kNameCells) name.resize(kNameCells);
  return name;
}

// A token as the messages show it, never longer than a box can take.
std::string shown(std::string_view token) {
  std::string s(token.substr(0, 16));
  if (token.size() > 16) s += "...";
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32) c = '?';
  return "'" + s + "'";
}

MatrixProblem problem(MatrixRead kind, int32_t line, std::string what) {
  return MatrixProblem{kind, line, std::move(what)};
}

std::size_t lower_index(int i, int j) {
  return static_cast<std::size_t>(i) * static_cast<std::size_t>(i - 1) / 2 +
         static_cast<std::size_t>(j);
}

// "0,126515": a comma between digits of a number that has no point.
bool decimal_comma(std::string_view token) {
  std::size_t comma = token.find(',');
  if (comma == std::string_view::npos || comma == 0 || comma + 1 >= token.size()) return false;
  if (token.find('.') != std::string_view::npos) return false;
  return is_digit(token[comma - 1]) && is_digit(token[comma + 1]);
}

MatrixProblem bad_number(int32_t line, std::string_view token) {
  if (decimal_comma(token))
    return problem(MatrixRead::Malformed, line, "decimal comma in " + shown(token));
  return problem(MatrixRead::NotANumber, line, shown(token) + " is not a number");
}

// The names must tell the OTUs apart.
MatrixProblem check_names(const std::vector<std::string>& names,
                          const std::vector<int32_t>& lines) {
  std::unordered_map<std::string, int32_t> seen;
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto [it, fresh] = seen.emplace(names[i], lines[i]);
    if (!fresh)
      return problem(
          MatrixRead::Malformed, lines[i],
          "name " + shown(names[i]) + " given twice (line " + std::to_string(it->second) + ")");
  }
  return {};
}

struct Value {
  float v;
  int32_t line;
};

// A full square matrix into its lower triangle, once its diagonal is 0 and
// its halves agree.
MatrixProblem square_to_lower(int n, const std::vector<Value>& full, std::vector<float>& lower) {
  lower.assign(static_cast<std::size_t>(n) * (n - 1) / 2, 0.0f);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const Value& a = full[static_cast<std::size_t>(i) * n + j];
      const Value& b = full[static_cast<std::size_t>(j) * n + i];
      if (i == j) {
        if (std::fabs(a.v) > kSymmetry)
          return problem(MatrixRead::Malformed, a.line,
                         "row " + std::to_string(i + 1) + " has no 0 on the diagonal");
        continue;
      }
      const double x = a.v, y = b.v;
      if (std::fabs(x - y) > kSymmetry * std::max(std::fabs(x), std::fabs(y)))
        return problem(
            MatrixRead::Malformed, a.line,
            "not symmetric: row " + std::to_string(i + 1) + ", column " + std::to_string(j + 1));
      lower[lower_index(i, j)] = a.v;
    }
  return {};
}

// ---- the program's own layout ----

// The first integer of a line (read_int's rule: a minus right before the
// digits counts); false when there is none.
bool first_integer(const std::string& s, int64_t& value) {
  std::size_t at = 0;
  while (at < s.size() && !is_digit(s[at])) ++at;
  if (at == s.size()) return false;
  const bool minus = at > 0 && s[at - 1] == '-';
  int64_t v = 0;
  for (; at < s.size() && is_digit(s[at]); ++at)
    if (v < 1000000000) v = v * 10 + (s[at] - '0');
  value = minus ? -v : v;
  return true;
}

// The values after the names: every number to the end of the file, line
// ends and commas (and anything else but letters) between them.
MatrixProblem dis_values(const std::vector<Line>& lines, std::size_t from,
                         std::vector<Value>& out) {
  for (std::size_t k = from; k < lines.size(); ++k) {
    const std::string& s = lines[k].text;
    const int32_t line = lines[k].number;
    std::size_t at = 0;
    while (at < s.size()) {
      const char c = s[at];
      const bool starts = is_digit(c) || ((c == '-' || c == '.') && at + 1 < s.size() &&
                                          (is_digit(s[at + 1]) || s[at + 1] == '.'));
      if (std::isalpha(static_cast<unsigned char>(c))) {
        std::size_t end = at;
        while (end < s.size() && !is_blank(s[end]) && s[end] != ',' && s[end] != ';') ++end;
        return bad_number(line, std::string_view(s).substr(at, end - at));
      }
      if (!starts) {
        ++at;
        continue;
      }
      // The token runs to the next blank, comma or semicolon; the comma is
      // looked at once more to tell a decimal comma from a separator.
      std::size_t end = at;
      while (end < s.size() && !is_blank(s[end]) && s[end] != ',' && s[end] != ';') ++end;
      std::string_view token = std::string_view(s).substr(at, end - at);
      if (end + 1 < s.size() && s[end] == ',' && is_digit(s[end + 1])) {
        std::size_t more = end + 1;
        while (more < s.size() && !is_blank(s[more]) && s[more] != ',' && s[more] != ';') ++more;
        std::string_view both = std::string_view(s).substr(at, more - at);
        if (decimal_comma(both)) return bad_number(line, both);
      }
      float v;
      if (!number_value(token, v)) return bad_number(line, token);
      out.push_back({v, line});
      at = end;
    }
  }
  return {};
}

MatrixProblem parse_dis(const std::vector<Line>& lines, ParsedMatrix& m) {
  if (lines.size() < 2) return problem(MatrixRead::Truncated, 0, "");
  int64_t count = 0;
  if (!first_integer(lines[1].text, count))
    return problem(MatrixRead::Malformed, 2, "no count of OTUs");
  if (count < 4) return problem(MatrixRead::TooFewOTUs, 2, "");
  if (count > kMostOTUs)
    return problem(MatrixRead::Malformed, 2,
                   std::to_string(count) + " OTUs; at most " + std::to_string(kMostOTUs));
  const int n = static_cast<int>(count);
  // Every name is a line of its own: the file must hold them all.
  if (lines.size() < static_cast<std::size_t>(n) + 2 || !lines[n + 1].ended)
    return problem(MatrixRead::Truncated, 0, "");
  std::vector<std::string> names;
  std::vector<int32_t> name_lines;
  for (int i = 0; i < n; ++i) {
    names.push_back(cut_name(lines[i + 2].text));
    name_lines.push_back(lines[i + 2].number);
  }
  if (MatrixProblem p = check_names(names, name_lines); p.kind != MatrixRead::Read) return p;

  std::vector<Value> values;
  if (MatrixProblem p = dis_values(lines, static_cast<std::size_t>(n) + 2, values);
      p.kind != MatrixRead::Read)
    return p;
  const std::size_t triangle = static_cast<std::size_t>(n) * (n - 1) / 2;
  const std::size_t square = static_cast<std::size_t>(n) * n;
  std::vector<float> lower;
  if (values.size() == square) {
    if (MatrixProblem p = square_to_lower(n, values, lower); p.kind != MatrixRead::Read) return p;
  } else if (values.size() == triangle) {
    for (const Value& v : values) lower.push_back(v.v);
  } else if (values.size() < triangle) {
    return problem(MatrixRead::Truncated, 0, "");
  } else {
    return problem(MatrixRead::Malformed, values[triangle].line,
                   "more values than a lower triangle of " + std::to_string(n));
  }
  m.title = cut_name(lines[0].text);
  m.names = std::move(names);
  m.lower = std::move(lower);
  return {};
}

// ---- PHYLIP ----

// The count alone on its line.
bool lone_count(const std::string& s, int64_t& n) {
  const std::string t = trimmed(s);
  if (t.empty() || t.size() > 9) return false;
  for (char c : t)
    if (!is_digit(c)) return false;
  n = std::stoll(t);
  return true;
}

// Only integers, commas and blanks: the counts line of the program's own
// layout, whose title may happen to be a number.
bool counts_line(const std::string& s) {
  bool digit = false;
  for (char c : s) {
    if (is_digit(c)) digit = true;
    if (!is_digit(c) && c != ',' && !is_blank(c)) return false;
  }
  return digit;
}

std::vector<std::string_view> tokens_of(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < s.size()) {
    while (at < s.size() && is_blank(s[at])) ++at;
    std::size_t end = at;
    while (end < s.size() && !is_blank(s[end])) ++end;
    if (end > at) out.push_back(s.substr(at, end - at));
    at = end;
  }
  return out;
}

struct PhylipRun {
  MatrixProblem problem;
  ParsedMatrix m;
};

PhylipRun parse_phylip_as(const std::vector<Line>& lines, int n, bool strict) {
  PhylipRun run;
  auto fail = [&](MatrixRead kind, int32_t line, std::string what) {
    run.problem = problem(kind, line, std::move(what));
    return run;
  };
  std::vector<std::string> names;
  std::vector<int32_t> name_lines;
  std::vector<Value> values;
  bool square = false;
  std::size_t k = 1;
  for (int r = 0; r < n; ++r) {
    while (k < lines.size() && blank_line(lines[k].text)) ++k;
    if (k == lines.size())
      return fail(
          MatrixRead::Truncated, lines.back().number,
          "the file ends after " + std::to_string(r) + " of " + std::to_string(n) + " rows");
    const Line& start = lines[k];
    std::string_view text = start.text;
    std::string name;
    if (strict) {
      // A cut through a number ("Alpha 0.1|25") says the names are not
      // 10 columns wide; a name run into its first value ("Homo_sapie0.1")
      // is what strict names allow.
      if (text.size() > kStrictName && !is_blank(text[kStrictName - 1]) &&
          !is_blank(text[kStrictName])) {
        std::size_t a = text.find_last_of(" \t", kStrictName - 1);
        a = a == std::string_view::npos ? 0 : a + 1;
        std::size_t b = text.find_first_of(" \t", kStrictName);
        float v;
        if (number_value(text.substr(a, b == std::string_view::npos ? b : b - a), v))
          return fail(MatrixRead::Malformed, 0, "no strict names");
      }
      name = trimmed(std::string(text.substr(0, kStrictName)));
      text = text.size() > kStrictName ? text.substr(kStrictName) : std::string_view();
    } else {
      const std::size_t a = text.find_first_not_of(" \t");
      const std::size_t b = text.find_first_of(" \t", a);
      name = std::string(text.substr(a, b == std::string_view::npos ? b : b - a));
      text = b == std::string_view::npos ? std::string_view() : text.substr(b);
    }
    if (name.empty()) return fail(MatrixRead::Malformed, start.number, "a row without a name");
    names.push_back(cut_name(name));
    name_lines.push_back(start.number);
    std::vector<std::string_view> t = tokens_of(text);
    // The first row tells the shape: a lower triangle's holds no value.
    if (r == 0) square = !t.empty();
    const std::size_t want = square ? static_cast<std::size_t>(n) : static_cast<std::size_t>(r);
    std::size_t got = 0;
    ++k;
    for (;;) {
      for (std::string_view tok : t) {
        if (got == want)
          return fail(MatrixRead::Malformed, lines[k - 1].number,
                      "row " + shown(names.back()) + " holds too many values (" +
                          std::to_string(want) + " wanted)");
        float v;
        if (!number_value(tok, v)) {
          run.problem = bad_number(lines[k - 1].number, tok);
          return run;
        }
        if (v < 0.0f)
          return fail(MatrixRead::Malformed, lines[k - 1].number, "negative value " + shown(tok));
        values.push_back({v, lines[k - 1].number});
        ++got;
      }
      if (got == want) break;
      const int32_t row_end = lines[k - 1].number;
      // The row goes on on the next line; a line that starts with a name
      // (no blank in front, no number) is the next row.
      while (k < lines.size() && blank_line(lines[k].text)) ++k;
      const std::string missing = "row " + shown(names.back()) + " has " + std::to_string(got) +
                                  " of its " + std::to_string(want) + " values";
      if (k == lines.size()) return fail(MatrixRead::Truncated, row_end, missing);
      t = tokens_of(lines[k].text);
      float v;
      if (!is_blank(lines[k].text[0]) && !number_value(t[0], v) && !decimal_comma(t[0]))
        return fail(MatrixRead::Malformed, row_end, missing);
      ++k;
    }
  }
  while (k < lines.size() && blank_line(lines[k].text)) ++k;
  if (k < lines.size())
    return fail(MatrixRead::Malformed, lines[k].number,
                "more rows than the " + std::to_string(n) + " OTUs");
  if (MatrixProblem p = check_names(names, name_lines); p.kind != MatrixRead::Read) {
    run.problem = p;
    return run;
  }
  if (square) {
    if (MatrixProblem p = square_to_lower(n, values, run.m.lower); p.kind != MatrixRead::Read) {
      run.problem = p;
      return run;
    }
  } else {
    for (const Value& v : values) run.m.lower.push_back(v.v);
  }
  run.m.names = std::move(names);
  return run;
}

MatrixProblem parse_phylip(const std::vector<Line>& lines, int64_t count, ParsedMatrix& m) {
  if (count < 4) return problem(MatrixRead::TooFewOTUs, 1, "");
  if (count > kMostOTUs)
    return problem(MatrixRead::Malformed, 1,
                   std::to_string(count) + " OTUs; at most " + std::to_string(kMostOTUs));
  const int n = static_cast<int>(count);
  // Relaxed names end at the first blank; strict ones fill 10 columns and
  // may hold blanks. The one that reads the whole file is the layout; when
  // neither does, the one that got further tells what is wrong.
  PhylipRun relaxed = parse_phylip_as(lines, n, false);
  if (relaxed.problem.kind == MatrixRead::Read) {
    m = std::move(relaxed.m);
    return {};
  }
  PhylipRun strict = parse_phylip_as(lines, n, true);
  if (strict.problem.kind == MatrixRead::Read) {
    m = std::move(strict.m);
    return {};
  }
  return strict.problem.line > relaxed.problem.line ? strict.problem : relaxed.problem;
}

}  // namespace

bool number_value(std::string_view token, float& value) {
  std::size_t at = 0;
  float sign = 1.0f;
  if (at < token.size() && token[at] == '-') {
    sign = -1.0f;
    ++at;
  }
  const std::size_t first = at;
  // Built in single precision digit by digit, so the files this program
  // writes read back exactly as they always have.
  float whole = 0;
  for (; at < token.size() && is_digit(token[at]); ++at)
    whole = whole * 10 + static_cast<float>(token[at] - '0');
  bool digits = at > first;
  float fraction = 0, scale = 1;
  if (at < token.size() && token[at] == '.') {
    for (++at; at < token.size() && is_digit(token[at]); ++at) {
      scale /= 10;
      fraction = fraction * 10 + static_cast<float>(token[at] - '0');
      digits = true;
    }
  }
  if (!digits) return false;
  float v = (fraction * scale + whole) * sign;
  if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
    int esign = 1;
    ++at;
    if (at < token.size() && (token[at] == '+' || token[at] == '-'))
      esign = token[at++] == '-' ? -1 : 1;
    if (at == token.size() || !is_digit(token[at])) return false;
    int e = 0;
    for (; at < token.size() && is_digit(token[at]); ++at)
      if (e < 10000) e = e * 10 + (token[at] - '0');
    v = static_cast<float>(static_cast<double>(v) * std::pow(10.0, esign * e));
  }
  if (at != token.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

float parsed_distance(const ParsedMatrix& m, int i, int j) {
  if (i == j) return 0.0f;
  return i > j ? m.lower[lower_index(i, j)] : m.lower[lower_index(j, i)];
}

MatrixProblem parse_matrix(const std::string& text, ParsedMatrix& m) {
  const std::vector<Line> lines = split_lines(text);
  int64_t count = 0;
  if (!lines.empty() && lone_count(lines[0].text, count) &&
      (lines.size() < 2 || !counts_line(lines[1].text))) {
    ParsedMatrix got;
    MatrixProblem p = parse_phylip(lines, count, got);
    if (p.kind == MatrixRead::Read) m = std::move(got);
    return p;
  }
  // "5 100" over a sequence line: an alignment picked by its extension.
  if (!lines.empty() && lines.size() > 1 && !counts_line(lines[1].text)) {
    const std::vector<std::string_view> t = tokens_of(lines[0].text);
    int64_t a = 0, b = 0;
    if (t.size() >= 2 && lone_count(std::string(t[0]), a) && lone_count(std::string(t[1]), b))
      return problem(MatrixRead::Malformed, 1, "an alignment, not a distance matrix");
  }
  ParsedMatrix got;
  MatrixProblem p = parse_dis(lines, got);
  if (p.kind == MatrixRead::Read) m = std::move(got);
  return p;
}

}  // namespace fen
