/*
 * Tests how ParseReal and ParseInteger turn field text into numbers, and what they refuse. Tables
 * pair a text with its value, or with nullopt where it must be refused. Rounding of reals is
 * tested with texts placed exactly at, just below and just above the midpoint of two neighbouring
 * extended values. One further test reads numbers under a locale with a decimal comma, and the
 * last checks how Low16 cuts integers to 16 bits.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "common/exact_decimal.h"

namespace hillcast {
namespace {

// A text and the value it must read as; nullopt means that the text must be refused.
struct RealCase {
  const char* text;
  std::optional<Extended> value;
};

class RealSyntax : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealSyntax, ReadsOrRefuses) {
  const RealCase& c = GetParam();
  const std::optional<Extended> v = ParseReal(c.text);
  // Stops here on a mismatch, since the lines below read both values.
  ASSERT_EQ(v.has_value(), c.value.has_value()) << '"' << c.text << '"';
  if (v) {
    EXPECT_EQ(*v, *c.value) << '"' << c.text << '"';
    // -0.0 compares equal to 0.0, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(*v), std::signbit(*c.value)) << '"' << c.text << '"';
  }
}

// Leading blanks are taken, but a trailing blank or a leading tab is refused. Too small and too
// large differ: 1e-5000 reads as zero and keeps its sign, while 1e4933 is above the largest
// extended value and is refused.
INSTANTIATE_TEST_SUITE_P(
    Fields, RealSyntax,
    ::testing::Values(RealCase{" 1.5", 1.5L}, RealCase{"   -2", -2.0L}, RealCase{"2.5E1", 25.0L},
                      RealCase{".5", 0.5L}, RealCase{"5.", 5.0L}, RealCase{"+3", 3.0L},
                      RealCase{"-2e-3", -2e-3L}, RealCase{"1e+2", 100.0L}, RealCase{"-.5e1", -5.0L},
                      RealCase{"0.1", 0.1L}, RealCase{"-0", -0.0L}, RealCase{"007", 7.0L},
                      RealCase{"1e-5000", 0.0L}, RealCase{"-1e-5000", -0.0L},
                      RealCase{"1e4932", 1e4932L}, RealCase{"1e-4950", 1e-4950L},  // subnormal kept
                      RealCase{"1.5 ", std::nullopt}, RealCase{"1,5", std::nullopt},
                      RealCase{"", std::nullopt}, RealCase{"   ", std::nullopt},
                      RealCase{".", std::nullopt}, RealCase{"-", std::nullopt},
                      RealCase{"+.", std::nullopt}, RealCase{"e5", std::nullopt},
                      RealCase{"1e", std::nullopt}, RealCase{"1e+", std::nullopt},
                      RealCase{"1.2.3", std::nullopt}, RealCase{"0x10", std::nullopt},
                      RealCase{"inf", std::nullopt}, RealCase{"nan", std::nullopt},
                      RealCase{"1e5000", std::nullopt}, RealCase{"1e4933", std::nullopt},
                      RealCase{"--1", std::nullopt}, RealCase{"\t1", std::nullopt},
                      RealCase{"1 e5", std::nullopt}));

std::string TextOf(const testing::ExactDecimal& d) {
  return d.digits + "e" + std::to_string(d.exponent);
}

// Just below the exact midpoint between two neighbouring extended values the
// text reads as the lower one, just above as the upper one, and the midpoint
// itself (up to 80 digits) as the one with the even mantissa.
TEST(RealSyntax, CorrectlyRoundedAtMidpoints) {
  std::mt19937_64 g(2);
  for (int i = 0; i < 300; ++i) {
    // With the top bit set the mantissa fills 64 bits, so lower is exact and its neighbour lies
    // one unit of the last bit above.
    const std::uint64_t mantissa = g() | (std::uint64_t{1} << 63);
    // A negative exponent makes the midpoint an odd number times a power of 5 over the same power
    // of 10. Its digits therefore end in 5, which the edit of the last digit below relies on.
    const int exponent = -1 - static_cast<int>(g() % 263);  // midpoints end in 5
    const Extended lower = std::ldexp(static_cast<Extended>(mantissa), exponent);
    const Extended upper = std::nextafterl(lower, INFINITY);
    const testing::ExactDecimal mid = testing::MidpointAbove(lower);
    testing::ExactDecimal below = mid;
    // Replaces the final 5 by 49 and lowers the exponent to match, as 2.5 would become 2.49. The
    // text above the midpoint gets a 1 appended instead, as in 2.51.
    below.digits.back() = '4';
    below.digits += '9';
    --below.exponent;
    testing::ExactDecimal above = mid;
    above.digits += '1';
    --above.exponent;
    EXPECT_EQ(ParseReal(TextOf(below)), lower) << TextOf(below);
    EXPECT_EQ(ParseReal(TextOf(above)), upper) << TextOf(above);
    // On the exact tie the even mantissa wins: lower if its last bit is 0, otherwise upper, whose
    // mantissa is then even.
    EXPECT_EQ(ParseReal(TextOf(mid)), (mantissa & 1) == 0 ? lower : upper) << TextOf(mid);
  }
}

// The conversion ignores LC_NUMERIC: a locale with a decimal comma is built
// into a scratch directory, and skipped where the locale tools are missing.
TEST(RealSyntax, IgnoresTheProcessLocale) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "hillcast-locale";
  std::filesystem::create_directories(dir);
  const std::string build =
      "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
  if (std::system(build.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE";
  // Must come before setlocale, which looks for the locale in this folder.
  setenv("LOCPATH", dir.c_str(), 1);
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "locale not loadable";
  const std::optional<Extended> v = ParseReal("1.5");
  const std::optional<Extended> comma = ParseReal("1,5");
  // Both texts were read while the comma locale was in force; the process is put back before the
  // results are judged.
  setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(v, 1.5L);
  EXPECT_FALSE(comma.has_value());
}

struct IntegerCase {
  const char* text;
  std::optional<std::int32_t> value;
};

class IntegerSyntax : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerSyntax, ReadsOrRefuses) {
  const IntegerCase& c = GetParam();
  // Compares the optionals whole, so a refusal must meet nullopt and a number must meet the same
  // number.
  EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
}

// A $ marks hexadecimal digits, and a sign goes before it, not after. The range is that of a
// signed 32-bit integer, applied after the sign: -$80000000 is INT32_MIN, while $80000000 is one
// too many.
INSTANTIATE_TEST_SUITE_P(
    Fields, IntegerSyntax,
    ::testing::Values(
        IntegerCase{"10", 10}, IntegerCase{"  42", 42}, IntegerCase{"+7", 7}, IntegerCase{"-5", -5},
        IntegerCase{"$10", 16}, IntegerCase{"$ff", 255}, IntegerCase{"$FF", 255},
        IntegerCase{"-$10", -16}, IntegerCase{"70000", 70000}, IntegerCase{"0000000000012", 12},
        IntegerCase{"2147483647", 2147483647}, IntegerCase{"-2147483648", INT32_MIN},
        IntegerCase{"$7fffffff", 2147483647}, IntegerCase{"-$80000000", INT32_MIN},
        IntegerCase{"2147483648", std::nullopt}, IntegerCase{"-2147483649", std::nullopt},
        IntegerCase{"$80000000", std::nullopt}, IntegerCase{"99999999999999999999", std::nullopt},
        IntegerCase{"2.5", std::nullopt}, IntegerCase{"1e3", std::nullopt},
        IntegerCase{"12 ", std::nullopt}, IntegerCase{"", std::nullopt},
        IntegerCase{"-", std::nullopt}, IntegerCase{"$", std::nullopt},
        IntegerCase{"$-10", std::nullopt}, IntegerCase{"$ 10", std::nullopt},
        IntegerCase{"0x10", std::nullopt}, IntegerCase{"10$", std::nullopt},
        IntegerCase{"$fg", std::nullopt}));

// The low 16 bits are read as a signed number: 70000 - 65536 is 4464, 32768 becomes -32768, and
// -65537 ends in sixteen one bits, which is -1.
TEST(Low16, KeepsTheLowSixteenBitsSigned) {
  EXPECT_EQ(Low16(70000), 4464);
  EXPECT_EQ(Low16(65536), 0);
  EXPECT_EQ(Low16(32768), -32768);
  EXPECT_EQ(Low16(-1), -1);
  EXPECT_EQ(Low16(-65537), -1);
  EXPECT_EQ(Low16(INT32_MIN), 0);
}

}  // namespace
}  // namespace hillcast
