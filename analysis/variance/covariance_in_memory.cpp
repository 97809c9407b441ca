#include "analysis/variance/covariance_in_memory.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_values.h"
#include "analysis/variance/site_weights.h"
#include "platform/platform.h"

namespace fen {

namespace {

struct HeldCovariance {
  int16_t var_type = 0;
  int16_t otus = 0;
  long values = 0;
  std::string path;
  std::vector<float> v;  // in the file's pair order
  bool damaged = false;  // a value no writer gives: no variance is had from it
};
HeldCovariance held;

float from_le(const unsigned char* p) {
  const uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                        static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The held values stand for the file only while it is there in full: a
// file lost or cut short fails as it would when read.
bool file_still_there() {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(plat::resolve_path(held.path), ec);
  return !ec && bytes >= static_cast<std::uintmax_t>(held.values) * 4;
}

bool read_all(std::FILE* f, std::vector<float>& out, long values) {
  std::vector<unsigned char> buf(1 << 16);
  long got = 0;
  while (got < values) {
    const long want = std::min<long>(values - got, static_cast<long>(buf.size() / 4));
    const size_t bytes = std::fread(buf.data(), 1, static_cast<size_t>(want) * 4, f);
    if (bytes != static_cast<size_t>(want) * 4) return false;
    for (long k = 0; k < want; ++k) out[static_cast<size_t>(got + k)] = from_le(&buf[k * 4]);
    got += want;
  }
  return true;
}

}  // namespace

int scratch_value_fits(float value, bool is_variance) {
  return std::isfinite(value) && !(is_variance && value < 0.0f) ? 1 : 0;
}

int scratch_values_fit(const std::vector<float>& v, int16_t var_type) {
  if (var_type == kVarRough) {
    for (float x : v)
      if (!scratch_value_fits(x, true)) return 0;
    return 1;
  }
  // Rows of the full file: pair a's row starts with its variance.
  std::size_t row_start = 0;
  std::size_t row = 0;
  const std::size_t total = v.size();
  std::size_t m = 0;
  while (m * (m + 1) / 2 < total) ++m;
  for (std::size_t k = 0; k < total; ++k) {
    if (k == row_start) {
      if (!scratch_value_fits(v[k], true)) return 0;
      row_start += m - row;
      ++row;
    } else if (!scratch_value_fits(v[k], false)) {
      return 0;
    }
  }
  return 1;
}

long long covariance_memory_limit() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page <= 0) return 0;
  return static_cast<long long>(pages) * page / 4;
}

void drop_covariance() {
  held = HeldCovariance{};
  forget_site_weights();
}

int hold_covariance(const std::string& path, int16_t var_type, int16_t otus, long values) {
  drop_covariance();
  if ((var_type != kVarRough && var_type != kVarFullFile) || values <= 0) return 0;
  if (static_cast<long long>(values) * 4 > covariance_memory_limit()) return 0;
  std::FILE* f = plat::open_file(path, "rb");
  if (!f) return 0;
  HeldCovariance h;
  bool ok = false;
  try {
    h.v.resize(static_cast<size_t>(values));
    ok = read_all(f, h.v, values);
  } catch (const std::bad_alloc&) {
    ok = false;  // streaming still works
  }
  std::fclose(f);
  if (!ok) return 0;
  h.damaged = !scratch_values_fit(h.v, var_type);
  h.var_type = var_type;
  h.otus = otus;
  h.values = values;
  h.path = path;
  held = std::move(h);
  return 1;
}

int covariance_held(int16_t var_type, int16_t otus, long values) {
  return held.values > 0 && held.var_type == var_type && held.otus == otus && held.values == values
             ? 1
             : 0;
}

void nonzero_coefficients(PairCoefficients& out) {
  const int n = number_of_OTU;
  out.pair.clear();
  out.value.clear();
  int32_t k = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j, ++k)
      if (l_y[i][j] != 0.0f) {
        out.pair.push_back(k);
        out.value.push_back(l_y[i][j]);
      }
}

double full_form(const PairCoefficients& c, const float* v, long m) {
  // A term whose coefficient is 0 adds +-0 to a sum that starts at +0 and
  // is never -0, and every value is finite: passing it over changes no bit.
  const std::size_t count = c.pair.size();
  const int32_t* pair = c.pair.data();
  const double* value = c.value.data();
  double s = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    const long a = pair[k];
    const double ca = value[k];
    // Row a starts with its variance; its value for pair b > a is row[b].
    const float* row = v + (a * m - a * (a - 1) / 2) - a;
    s += ca * ca * row[a];
    for (std::size_t l = k + 1; l < count; ++l) s += ca * value[l] * row[pair[l]] * 2.0;
  }
  return s;
}

namespace {

// 1 when the held values are this job's file for VarType 1 or 2, undamaged
// and still there in full.
int held_values_usable() {
  const int n = number_of_OTU;
  const long m = static_cast<long>(n) * (n - 1) / 2;
  const long needed = VarType == kVarFullFile ? m * (m + 1) / 2 : VarType == kVarRough ? m : 0;
  return needed != 0 && covariance_held(VarType, number_of_OTU, needed) && !held.damaged &&
                 file_still_there()
             ? 1
             : 0;
}

}  // namespace

int full_form_held() {
  return VarType == kVarFullFile && held_values_usable() ? 1 : 0;
}

double held_full_form(const PairCoefficients& c) {
  const long m = static_cast<long>(held.otus) * (held.otus - 1) / 2;
  return full_form(c, held.v.data(), m);
}

int variance_from_memory(double& sum) {
  sum = 0.0;
  if (!held_values_usable()) return 0;
  const long m = static_cast<long>(number_of_OTU) * (number_of_OTU - 1) / 2;
  PairCoefficients c;
  nonzero_coefficients(c);
  const float* v = held.v.data();
  double s = 0.0;
  if (VarType == kVarFullFile) {
    s = full_form(c, v, m);
  } else {
    for (std::size_t k = 0; k < c.pair.size(); ++k) s += c.value[k] * c.value[k] * v[c.pair[k]];
  }
  sum = s;
  return 1;
}

}  // namespace fen
