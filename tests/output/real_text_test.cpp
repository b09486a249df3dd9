/*
 * Checks FormatReal against literal texts, at thresholds where its two rounding steps interact,
 * and against ReferenceRealText on random values. Text is the one path to FormatReal here, so its
 * buffer checks apply to every case. The table cases test the reference along with the formatter,
 * which is what lets the random test take its expected texts from the reference.
 */
#include "output/numbers/real_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/exact_decimal.h"
#include "common/real6.h"
#include "output/real_text_reference.h"

namespace hillcast {
namespace {

using testing::ReferenceRealText;

// Returns what FormatReal wrote, taking its result as the length. The buffer is prefilled with
// '#', so a byte written just after that length, a terminating zero included, fails the test; the
// 8 spare bytes keep out[n] inside the array even when n equals the capacity.
std::string Text(Extended v, int decimals = 2) {
  char out[kRealTextCapacity + 8];
  std::memset(out, '#', sizeof out);
  const std::size_t n = FormatReal(v, decimals, out);
  EXPECT_LE(n, kRealTextCapacity);
  EXPECT_EQ(out[n], '#') << "wrote past the returned length";
  return std::string(out, n);
}

Extended Stored(Extended v) { return Real6::Store(v).value(); }

// The long doubles on either side of a decimal threshold: below < t < above.
struct Straddle {
  Extended below;
  Extended above;
};
// Takes a positive threshold, since the downward steps go toward 0. strtold may land on either
// side, so the first loop climbs to t or above and the second steps down to the largest long
// double below t. A threshold that is itself a long double would come back as above.
Straddle StraddleOf(const char* threshold) {
  const testing::ExactDecimal t = testing::DecimalFromText(threshold);
  Extended x = std::strtold(threshold, nullptr);
  while (testing::CompareDecimals(testing::ExactDecimalOf(x), t) < 0)
    x = std::nextafterl(x, INFINITY);
  while (testing::CompareDecimals(testing::ExactDecimalOf(x), t) >= 0) x = std::nextafterl(x, 0);
  return {x, std::nextafterl(x, INFINITY)};
}

struct TextCase {
  Extended value;
  int decimals;
  const char* text;
};

class RealTextTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(RealTextTable, WritesTheText) {
  const TextCase& c = GetParam();
  EXPECT_EQ(Text(c.value, c.decimals), c.text);
  EXPECT_EQ(ReferenceRealText(c.value, c.decimals), c.text) << "the reference disagrees";
}

// 0.125 and 0.0625 are exact in binary, so they show the rule itself: a half goes away from zero,
// while 0.0625 lies below the half. 2^70 = 1180591620717411303424 keeps 18 digits and fills the
// rest with zeros.
INSTANTIATE_TEST_SUITE_P(
    OutputFiles, RealTextTable,
    ::testing::Values(TextCase{0.0L, 2, "0.00"}, TextCase{-0.0L, 2, "-0.00"},
                      TextCase{0.125L, 2, "0.13"}, TextCase{-0.125L, 2, "-0.13"},
                      TextCase{0.0625L, 2, "0.06"}, TextCase{-0.001L, 2, "-0.00"},
                      TextCase{0.999L, 2, "1.00"}, TextCase{9.999L, 2, "10.00"},
                      TextCase{1234.5L, 2, "1234.50"}, TextCase{-2.0L / 3, 2, "-0.67"},
                      TextCase{100.0L, 2, "100.00"},
                      TextCase{0x1p70L, 2, "1180591620717411300000.00"},
                      TextCase{0x1p120L, 2, " 1.32922799578491587E+0036"},
                      TextCase{-0x1p120L, 2, "-1.32922799578491587E+0036"}));

// Exponent 35 is the last one in fixed form: -999999999999999999e18 with 18 decimals takes 1 + 36
// + 1 + 18 = 56 characters, the longest fixed text.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, RealTextTable,
    ::testing::Values(
        // The 18-digit step rounds 0.12499999999999999999... up to 0.125 first.
        TextCase{std::nextafterl(0.125L, 0), 2, "0.13"},
        TextCase{0.12499999999999999949L, 2, "0.12"}, TextCase{0.12499999999999999951L, 2, "0.13"},
        TextCase{std::nextafterl(10.0L, 0), 2, "10.00"}, TextCase{std::nextafterl(1.0L, 0), 0, "1"},
        TextCase{1e-30L, 2, "0.00"}, TextCase{-1e-30L, 2, "-0.00"},
        TextCase{0x1p-16445L, 2, "0.00"},  // smallest subnormal
        TextCase{0.005L, 2, "0.01"}, TextCase{0.00499999999999999999L, 2, "0.00"},
        // Ties at the 18th digit go to even (integers below 2^64 are exact).
        TextCase{1000000000000000005.0L, 2, "1000000000000000000.00"},
        TextCase{1000000000000000015.0L, 2, "1000000000000000020.00"},
        TextCase{18446744073709551615.0L, 2, "18446744073709551600.00"},
        TextCase{123456789012345678.5L, 2, "123456789012345678.00"},
        TextCase{123456789012345679.5L, 2, "123456789012345680.00"},
        // Just below 10^36 the 18 digits round up to 10^36: scientific form.
        TextCase{std::nextafterl(1e36L, 0), 2, " 1.00000000000000000E+0036"},
        TextCase{999999999999999999e18L, 2, "999999999999999999000000000000000000.00"},
        TextCase{-999999999999999999e18L, 18,
                 "-999999999999999999000000000000000000.000000000000000000"},
        TextCase{0x1.fffffffffffffffep16383L, 2, " 1.18973149535723177E+4932"},
        TextCase{0x1.fffffffffep126L, 2, " 1.70141183460314489E+0038"},  // largest Real6
        TextCase{3.14159265358979323846L, 18, "3.141592653589793240"}, TextCase{1.5L, 0, "2"},
        TextCase{-0.4L, 0, "-0"}, TextCase{0.05L, 1, "0.1"}));

TEST(RealText, DecimalsAreClampedTo0Through18) {
  EXPECT_EQ(Text(1.0L, 99), Text(1.0L, 18));
  EXPECT_EQ(Text(1.0L, -3), "1");
}

TEST(RealText, DoubleRoundingAtTheSecondDecimal) {
  // Values below x.xx5 by less than half a unit of the 18th digit round up;
  // the long double just below that threshold rounds down.
  struct Threshold {
    const char* decimal;
    const char* below;
    const char* above;
  } const thresholds[] = {
      {"2.004999999999999995", "2.00", "2.01"},
      {"0.004999999999999999995", "0.00", "0.01"},
      {"999.9949999999999995", "999.99", "1000.00"},
      {"12345678901.23499995", "12345678901.23", "12345678901.24"},
  };
  for (const Threshold& t : thresholds) {
    // 2.004999999999999995 has 19 digits: just above it the 18-digit step gives
    // 2.00500000000000000 and then 2.01, just below it 2.00499999999999999 and then 2.00.
    const Straddle s = StraddleOf(t.decimal);
    EXPECT_EQ(Text(s.below), t.below) << t.decimal;
    EXPECT_EQ(Text(s.above), t.above) << t.decimal;
    EXPECT_EQ(Text(-s.above), std::string("-") + t.above) << t.decimal;
  }
}

// The default 2 decimals leave no trace here, and positive infinity gets no leading blank, unlike
// the scientific form.
TEST(RealText, SpecialValues) {
  EXPECT_EQ(Text(INFINITY), "inf");
  EXPECT_EQ(Text(-INFINITY), "-inf");
  EXPECT_EQ(Text(NAN), "nan");
}

// Random values of one family, each checked against the reference.
struct Family {
  const char* name;
  int count;
  std::function<Extended(std::mt19937_64&)> draw;
  bool random_decimals;
};

Extended RandomBits(std::mt19937_64& g) {
  std::uint64_t mantissa = g();
  const auto sign_exponent = static_cast<std::uint16_t>(g() % 0xffff);  // never all-ones
  // The 80-bit format stores the leading mantissa bit explicitly: it is clear for exponent 0 (zero
  // and subnormals) and set for normal numbers, so the random bit is overwritten to match the
  // exponent.
  if ((sign_exponent & 0x7fff) == 0) mantissa &= ~(std::uint64_t{1} << 63);
  else mantissa |= std::uint64_t{1} << 63;
  Extended v = 0;
  std::memcpy(&v, &mantissa, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &sign_exponent, 2);
  return v;
}

// A mantissa of random bits with a decimal exponent in -40..40.
Extended RandomMagnitude(std::mt19937_64& g) {
  // Gives -133..133; with the top mantissa bit set, the magnitude lies from 2^exponent up to
  // 2^(exponent+1), so about 1e-40 to 2e40 overall.
  const int exponent = static_cast<int>(g() % 267) - 133;
  const Extended v =
      std::ldexp(static_cast<Extended>(g() | (std::uint64_t{1} << 63)), exponent - 63);
  return (g() & 1) ? -v : v;
}

Extended TypicalReal6(std::mt19937_64& g) {
  std::uniform_real_distribution<double> range(-1000.0, 1000.0);
  return Stored(range(g));
}

// Within a few hundred ulps of a half cent, where both rounding steps matter.
Extended NearHalfCent(std::mt19937_64& g) {
  const auto cents = static_cast<Extended>(g() % 2'000'000) - 1'000'000;
  // cents = 12 gives 0.125; over the whole range the half cents run from -9999.995 to 9999.995.
  Extended v = (cents + 0.5L) / 100;
  const int steps = static_cast<int>(g() % 401) - 200;
  for (int i = 0; i < std::abs(steps); ++i)
    v = std::nextafterl(v, steps > 0 ? INFINITY : -INFINITY);
  return v;
}

// Near a power of ten, where the decimal exponent changes.
Extended NearPowerOfTen(std::mt19937_64& g) {
  Extended v = std::pow(10.0L, static_cast<Extended>(static_cast<int>(g() % 80) - 40));
  const int steps = static_cast<int>(g() % 201) - 100;
  for (int i = 0; i < std::abs(steps); ++i) v = std::nextafterl(v, steps > 0 ? INFINITY : 0);
  return v;
}

TEST(RealText, MatchesTheReferenceOnRandomValues) {
  const Family families[] = {
      {"bit patterns", 3000, RandomBits, true},
      {"magnitudes 1e-40..1e40", 60000, RandomMagnitude, true},
      {"Real6 in -1000..1000", 200000, TypicalReal6, false},
      {"near half a cent", 60000, NearHalfCent, false},
      {"near powers of ten", 20000, NearPowerOfTen, true},
  };
  // One fixed seed feeds the families in turn, so changing a count or the order shifts the draws
  // of the families after it.
  std::mt19937_64 g(20240611);
  for (const Family& f : families) {
    int failures = 0;
    for (int i = 0; i < f.count && failures < 5; ++i) {
      const Extended v = f.draw(g);
      // Stays within 0..18 because the reference does not clamp, so a count outside that range
      // could not be compared.
      const int decimals = f.random_decimals ? static_cast<int>(g() % 19) : 2;
      const std::string expected = ReferenceRealText(v, decimals);
      const std::string actual = Text(v, decimals);
      if (actual != expected) {
        ++failures;
        ADD_FAILURE() << f.name << ": " << std::hexfloat << v << " at " << decimals
                      << " decimals gives " << actual << ", expected " << expected;
      }
    }
  }
}

}  // namespace
}  // namespace hillcast
