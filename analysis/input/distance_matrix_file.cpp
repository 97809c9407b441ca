/*
 * Moves the distance matrix between text and the shared state: d, saturated, names, name_set and
 * number_of_OTU. A read parses the whole stream first and touches the globals only once the parse
 * and the size check succeed; read_distance then keeps a copy of the lower triangle.
 * refill_distance restores d from that copy while file name and size still match, and otherwise
 * reads the file again. Saving goes the other way: distance_text builds the complete text, and
 * both writers send it out in one piece.
 */
#include "analysis/input/distance_matrix_file.h"

#include <cctype>
#include <cmath>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/screen_text.h"
#include "platform/platform.h"
#include "uikit/input.h"
#include "uikit/screen_frame.h"

namespace fen {

namespace {

constexpr std::size_t kNameCells = 79;

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

// read_int's rules (a minus counts only right before the digits, a line feed
// that ends the number is pushed back) in 32 bits: site counts outgrow 16.
bool read_count(std::FILE* in, int32_t& value) {
  // Each skipped character resets the sign, so "-5" gives -5 but "- 5" gives 5.
  int32_t sign = 1;
  int c;
  while ((c = std::getc(in)) != EOF && !is_digit(c)) sign = c == '-' ? -1 : 1;
  if (c == EOF) return false;
  // Digits stop being added once v reaches INT32_MAX, so the 64-bit value cannot overflow however
  // long the number is: 2147483648 is stored whole, then clamped to 2147483647.
  int64_t v = 0;
  for (; c != EOF && is_digit(c); c = std::getc(in))
    if (v < INT32_MAX) v = v * 10 + (c - '0');
  // Without this, skip_line after a count that ends its line would swallow the following line.
  if (c == '\n') std::ungetc(c, in);
  value = static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v) * sign;
  return true;
}

void skip_line(std::FILE* in) {
  int c;
  while ((c = std::getc(in)) != EOF && c != '\n') {
  }
}

std::string matrix_file_name() {
  std::string name = Imechko;
  kit::filnam(name, "DIS");
  return name;
}

// The matrix the distance-matrix path reads is the file chosen, whatever
// its extension; a sequence set's own matrix is its "DIS" companion.
std::string input_matrix_name() {
  if (OnlyMatrix != 1 || data_extension.empty()) return matrix_file_name();
  std::string name = Imechko;
  kit::filnam(name, data_extension);
  return name;
}

// The lower triangle as the file held it when it was read: every later fill
// of d takes these values, whatever has become of the file since.
struct KeptMatrix {
  std::string file;
  int n = 0;
  std::vector<float> lower;
};
KeptMatrix kept;

void keep_matrix(const std::string& file) {
  const int n = number_of_OTU;
  kept.file = file;
  kept.n = n;
  kept.lower.clear();
  // n(n-1)/2 values, 6 for four OTUs, in the order (1,0), (2,0), (2,1), (3,0) and so on;
  // refill_distance depends on this order.
  kept.lower.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) kept.lower.push_back(d[i][j]);
}

// The size tests on d and saturated matter because refill_distance writes into them without
// allocating. The lower bound on n stops an empty KeptMatrix from matching an empty data set.
bool matrix_kept_for(const std::string& file) {
  const int n = number_of_OTU;
  return kept.n == n && n >= 4 && kept.file == file && static_cast<int>(d.size()) == n &&
         static_cast<int>(saturated.size()) == n;
}

}  // namespace

bool read_text_line(std::FILE* in, std::string& line) {
  line.clear();
  int c;
  while ((c = std::getc(in)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Only the stored text is cut; the stream has already moved past the whole line.
  if (line.size() > kNameCells) line.resize(kNameCells);
  return c == '\n';
}

int header_counts(std::FILE* in, std::string& title, int32_t& first, int32_t& second) {
  read_text_line(in, title);
  int32_t n = 0, l = 0;
  if (!read_count(in, n) || !read_count(in, l)) return 0;
  // Drops what follows the second count, such as the comma and carriage return that distance_text
  // writes there.
  skip_line(in);
  first = n;
  second = l;
  return 1;
}

// On failure first and second keep their old values, though title has already been replaced.
int header(std::FILE* in, std::string& title, int16_t& first, int32_t& second) {
  int32_t n = 0;
  if (!header_counts(in, title, n, second)) return 0;
  // A count that does not fit is no count, never the low bits of one.
  first = n >= INT16_MIN && n <= INT16_MAX ? static_cast<int16_t>(n) : int16_t{-1};
  return 1;
}

NumberScan scan_number(std::FILE* in, float& value) {
  value = 0;
  float sign = 1;
  int c;
  for (;;) {
    c = std::getc(in);
    if (c == EOF) return NumberScan::End;
    if (is_digit(c)) break;
    if (std::isalpha(c)) return NumberScan::NotANumber;
    sign = c == '-' ? -1.0f : 1.0f;
  }
  // Built in single precision digit by digit, so the files this program
  // writes read back exactly as they always have.
  float whole = 0;
  for (; is_digit(c); c = std::getc(in)) whole = whole * 10 + static_cast<float>(c - '0');
  // For "2.25", whole is 2, fraction 25 and scale 0.01, which gives 25 * 0.01 + 2.
  float fraction = 0, scale = 1;
  if (c == '.')
    for (c = std::getc(in); is_digit(c); c = std::getc(in)) {
      scale /= 10;
      fraction = fraction * 10 + static_cast<float>(c - '0');
    }
  float v = (fraction * scale + whole) * sign;
  if (c == 'e' || c == 'E') {
    // Another program's "1.5e-05" is one number, not 1.5 and -5.
    int esign = 1;
    c = std::getc(in);
    if (c == '+' || c == '-') {
      esign = c == '-' ? -1 : 1;
      c = std::getc(in);
    }
    if (!is_digit(c)) return NumberScan::NotANumber;
    int e = 0;
    // The cap keeps e below 100000, so a long exponent cannot overflow the int. The power then
    // goes to infinity or 0, and a result that is not finite is refused below.
    for (; is_digit(c); c = std::getc(in))
      if (e < 10000) e = e * 10 + (c - '0');
    v = static_cast<float>(static_cast<double>(v) * std::pow(10.0, esign * e));
  }
  // Any other character that ends the number, such as the comma between distances, is consumed.
  if (c == '\n') std::ungetc(c, in);
  if (!std::isfinite(v)) return NumberScan::NotANumber;
  value = v;
  return NumberScan::Number;
}

// A malformed number also gives 0; callers that must tell it from a real zero need scan_number.
float read_float(std::FILE* in) {
  float v;
  return scan_number(in, v) == NumberScan::Number ? v : 0.0f;
}

MatrixRead read_distance_from(std::FILE* in, MatrixProblem* problem) {
  MatrixProblem p;
  ParsedMatrix m;
  std::string text;
  char buf[65536];
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, got);
  if (std::ferror(in))
    p = MatrixProblem{MatrixRead::Truncated, 0, ""};
  else
    p = parse_matrix(text, m);
  // Once names are loaded the matrix size is fixed: d and saturated are reused as allocated, so
  // another count is refused.
  const int n = static_cast<int>(m.names.size());
  if (p.kind == MatrixRead::Read && !names.empty() && n != number_of_OTU)
    p = MatrixProblem{MatrixRead::SizeChanged, 0, ""};
  if (problem) *problem = p;
  // Nothing global has changed up to here, so a failed read leaves the previous matrix usable.
  if (p.kind != MatrixRead::Read) return p.kind;
  name_set = m.title;
  number_of_OTU = static_cast<int16_t>(n);
  if (names.empty()) {
    names.assign(static_cast<std::size_t>(n), std::string());
    allocate();
  }
  names = m.names;
  for (auto& row : saturated) std::fill(row.begin(), row.end(), 0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) d[i][j] = parsed_distance(m, i, j);
  return MatrixRead::Read;
}

int read_distance() {
  std::string name = input_matrix_name();
  std::FILE* in = plat::open_file(name, "rb");
  if (!in) {
    warn_about_file(" Cannot open the distance matrix ", name, "! ");
    return 0;
  }
  MatrixProblem p;
  MatrixRead r = read_distance_from(in, &p);
  std::fclose(in);
  const std::string where = p.line > 0 ? ", line " + std::to_string(p.line) + ": " : ": ";
  switch (r) {
    case MatrixRead::Read:
      // Kept only after a full read; a failed one leaves the earlier copy in place.
      keep_matrix(name);
      return 1;
    case MatrixRead::TooFewOTUs:
      warn_about_file(" ", name, " holds fewer than four OTUs! ");
      break;
    case MatrixRead::Truncated:
      if (p.what.empty())
        warn_about_file(" ", name, " ends before all its distances! ");
      else
        warn_about_file(" ", name, (where + p.what + "! ").c_str());
      break;
    case MatrixRead::NotANumber:
    case MatrixRead::Malformed:
      warn_about_file(" ", name, (where + p.what + "! ").c_str());
      break;
    case MatrixRead::SizeChanged:
      warn_about_file(" ", name, " has changed while in use! ");
      break;
  }
  return 0;
}

int refill_distance() {
  const std::string name = input_matrix_name();
  if (!matrix_kept_for(name)) return read_distance();
  const int n = number_of_OTU;
  // k walks the kept values in the order keep_matrix stored them, and each fills both halves of d.
  std::size_t k = 0;
  for (int i = 0; i < n; ++i) {
    d[i][i] = 0.0f;
    std::fill(saturated[i].begin(), saturated[i].end(), 0);
  }
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) d[i][j] = d[j][i] = kept.lower[k++];
  return 1;
}

// Without this, new data with the same file name and number of OTUs would be given the old
// distances.
void forget_kept_matrix() {
  kept = KeptMatrix();
}

// After the title, counts and names come rows 1 to n-1 of the lower triangle, without the
// diagonal. Six decimals are written, so 0.0000004 is saved as 0.000000.
std::string distance_text() {
  const int n = number_of_OTU;
  std::string out = name_set + "\r\n";
  out += std::to_string(n) + ", " + std::to_string(static_cast<int>(seq_length)) + ",\r\n";
  for (int i = 0; i < n; ++i) {
    if (i < static_cast<int>(names.size())) out += names[i];
    out += "\r\n";
  }
  // Room for the largest float: 39 digits before the point and six after it, plus sign, space and
  // comma.
  char value[64];
  for (int i = 1; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      float v = d[i][j];
      // Saturated pairs already hold 1.0; nothing else may carry a NaN out.
      if (!std::isfinite(v)) v = 1.0f;
      std::snprintf(value, sizeof value, " %f,", static_cast<double>(v));
      out += value;
    }
    out += "\r\n";
  }
  return out;
}

bool write_distance_to(std::FILE* out) {
  const std::string text = distance_text();
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && !std::ferror(out);
}

int ask_save_distance() {
  // Declining clears SaveMatrix, which ends the offers; a file that cannot be created or written
  // leaves it set.
  if (!SaveMatrix || !kit::Ask(" Would you like to save the distance matrix?")) {
    SaveMatrix = 0;
    return 0;
  }
  std::string name = matrix_file_name();
  // Whole or not at all: a failure keeps the matrix saved before.
  plat::FileWrite w;
  if (!plat::begin_file(w, name, nullptr)) {
    warn_about_file(" Cannot create ", name, "! ");
    return 0;
  }
  plat::write_part(w, distance_text());
  if (!plat::finish_file(w, nullptr)) {
    warn_about_file(" Cannot write ", name, "! ");
    return 0;
  }
  SaveMatrix = 0;
  return 1;
}

}  // namespace fen
