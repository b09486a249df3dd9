// The fast paths of the evaluator against the definitions they stand for:
// RoundToReal6Fast against RoundToReal6, and the integer sum, difference and
// product against the extended operation rounded with RoundToReal6.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "common/real6.h"
#include "formula/real6_arithmetic.h"
#include "formula/register_rounding.h"

namespace hillcast {
namespace {

Extended FromParts(bool negative, int exponent, std::uint64_t mantissa) {
  Extended v;
  const auto sign_exp = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (exponent + 16383));
  std::memcpy(&v, &mantissa, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &sign_exp, 2);
  return v;
}

bool SameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

TEST(RoundToReal6Fast, SameAsRoundToReal6) {
  std::mt19937_64 rng(9);
  for (int i = 0; i < 2'000'000; ++i) {
    std::uint64_t m = rng() | (std::uint64_t{1} << 63);
    switch (rng() % 6) {  // the low 24 bits decide: ties, just off ties, carries
      case 0: m = (m & ~0xFFFFFFull) | 0x800000; break;
      case 1: m = (m & ~0xFFFFFFull) | 0x7FFFFF; break;
      case 2: m = (m & ~0xFFFFFFull) | 0x800001; break;
      case 3: m |= 0xFFFFFFFFFF000000ull; break;
      default: break;
    }
    int e = static_cast<int>(rng() % 300) - 150;
    if (rng() % 3 == 0) e = static_cast<int>(rng() % 6) + 123;   // near 2^127
    if (rng() % 3 == 0) e = -static_cast<int>(rng() % 6) - 126;  // near 2^-128
    const Extended x = FromParts(rng() & 1, e, m);
    Extended a = -7, b = -7;
    ASSERT_EQ(RoundToReal6(x, &a), RoundToReal6Fast(x, &b)) << std::hexfloat << x;
    ASSERT_TRUE(SameBits(a, b)) << std::hexfloat << x << " " << a << " " << b;
  }
  const Extended inf = std::numeric_limits<Extended>::infinity();
  for (const Extended x : {0.0L, -0.0L, inf, -inf, std::numeric_limits<Extended>::quiet_NaN(), 0x1p-16400L}) {
    Extended a = -7, b = -7;
    EXPECT_EQ(RoundToReal6(x, &a), RoundToReal6Fast(x, &b)) << x;
    EXPECT_TRUE(SameBits(a, b)) << x;
  }
}

double RandomReal6(std::mt19937_64& rng, int centre) {
  std::uint64_t m = (rng() & ((std::uint64_t{1} << 39) - 1)) | (std::uint64_t{1} << 39);
  switch (rng() % 6) {
    case 0: m = std::uint64_t{1} << 39; break;
    case 1: m = (std::uint64_t{1} << 40) - 1; break;
    case 2: m = (std::uint64_t{1} << 39) | (rng() & 0xff); break;
    default: break;
  }
  int e = centre + static_cast<int>(rng() % 5) - 2;
  if (rng() % 4 == 0) e = centre + static_cast<int>(rng() % 200) - 100;
  e = std::clamp(e, -128 - 39, 126 - 39);
  const double v = std::ldexp(static_cast<double>(m), e);
  return rng() & 1 ? -v : v;
}

TEST(Real6Arithmetic, SameAsExtendedOperationStored) {
  namespace ra = real6_arithmetic;
  std::mt19937_64 rng(4);
  for (int i = 0; i < 1'000'000; ++i) {
    int centre = static_cast<int>(rng() % 300) - 150;
    if (rng() % 8 == 0) centre = 80;    // products overflow
    if (rng() % 8 == 0) centre = -160;  // products fall below 2^-128
    const double a = RandomReal6(rng, centre);
    double b = RandomReal6(rng, centre + static_cast<int>(rng() % 3) - 1);
    if (rng() % 40 == 0) b = 0;
    if (rng() % 40 == 0) b = -a;  // cancels
    if (rng() % 40 == 0) b = a;
    for (int op = 0; op < 3; ++op) {
      const Extended l = a, r = b;
      const Extended exact = op == 0 ? l + r : op == 1 ? l - r : l * r;
      Extended expected = 0;
      const bool has_value = RoundToReal6(exact, &expected);
      Real6Parts out{1, 2, 3};
      const Real6Parts pa = ra::FromDouble(a), pb = ra::FromDouble(b);
      const bool ok = op == 0 ? ra::Add(pa, pb, &out)
                    : op == 1 ? ra::Subtract(pa, pb, &out)
                              : ra::Multiply(pa, pb, &out);
      ASSERT_EQ(ok, has_value) << op << std::hexfloat << " " << a << " " << b;
      if (!ok) continue;
      const double got = ra::ToDouble(out);
      ASSERT_EQ(got, static_cast<double>(expected)) << op << std::hexfloat << " " << a << " " << b;
      ASSERT_EQ(std::signbit(got), std::signbit(static_cast<double>(expected)));
    }
  }
}

}  // namespace
}  // namespace hillcast
