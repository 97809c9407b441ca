// The status lines' own "%f": the same text as printf writes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "analysis/driver/screen_text.h"

namespace fen {
namespace {

std::string printf_f(double v) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

TEST(ScreenText, Fixed6WritesWhatPrintfWrites) {
  const double inf = std::numeric_limits<double>::infinity();
  const double cases[] = {0.0,       -0.0,    1e-7,         5e-7,       -5e-7, 0.0000015,
                          0.0000025, 2.5,     123.4567895,  -3.0000005, 1e20,  -1e30,
                          FLT_MAX,   DBL_MAX, DBL_TRUE_MIN, inf,        -inf,  std::nan("")};
  for (double v : cases) EXPECT_EQ(fixed_6(v), printf_f(v)) << v;
  // Floats as the search has them (D and S), across their exponents.
  std::mt19937 rng(6);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int k = 0; k < 20000; ++k) {
    const float v = static_cast<float>(std::ldexp(mantissa(rng), exponent(rng)));
    ASSERT_EQ(fixed_6(v), printf_f(v)) << v;
  }
}

}  // namespace
}  // namespace fen
