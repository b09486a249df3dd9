/*
 * Checks RoundToDecimal18 against a slow reference that expands the binary value to its full
 * decimal text and rounds that text digit by digit. Extreme and random values go through one
 * helper that runs both sides and compares digits and exponent. Ties, carries and powers of ten
 * are compared with results written out by hand.
 */
#include "common/decimal18.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/exact_decimal.h"

namespace hillcast {
namespace {

void ExpectMatchesReference(std::uint64_t mantissa, int binary_exponent) {
  int expected_exponent = 0;
  const std::string expected = testing::RoundTo18Digits(
      testing::ExactDecimalOf(mantissa, binary_exponent), &expected_exponent);
  const Decimal18 d = RoundToDecimal18(mantissa, binary_exponent);
  EXPECT_EQ(std::to_string(d.digits), expected) << mantissa << " x 2^" << binary_exponent;
  EXPECT_EQ(d.exponent, expected_exponent) << mantissa << " x 2^" << binary_exponent;
}

TEST(Decimal18, ExtremesOfTheExtendedRange) {
  ExpectMatchesReference(~std::uint64_t{0}, 16383 - 63);        // largest finite
  ExpectMatchesReference(1, -16445);                            // smallest subnormal
  ExpectMatchesReference(std::uint64_t{1} << 63, -16382 - 63);  // smallest normal
  ExpectMatchesReference(~std::uint64_t{0} >> 1, -16445);       // largest subnormal
}

TEST(Decimal18, TiesGoToEvenAndCarryBecomesTenTo17) {
  // Nineteen digits ending in 5 are an exact tie. The kept part ends in 0, which is even, and
  // stays; in tie_odd it ends in 1 and goes up to 2.
  const Decimal18 tie_even = RoundToDecimal18(1000000000000000005ULL, 0);
  EXPECT_EQ(tie_even.digits, 100000000000000000ULL);
  EXPECT_EQ(tie_even.exponent, 18);
  const Decimal18 tie_odd = RoundToDecimal18(1000000000000000015ULL, 0);
  EXPECT_EQ(tie_odd.digits, 100000000000000002ULL);
  // Eighteen nines round up to 10^18, which is kept as 10^17 with the exponent raised from 18 to
  // 19.
  const Decimal18 carry = RoundToDecimal18(9999999999999999995ULL, 0);
  EXPECT_EQ(carry.digits, kTenTo17);
  EXPECT_EQ(carry.exponent, 19);
}

TEST(Decimal18, ExactPowersOfTen) {
  std::uint64_t p = 1;
  for (int e = 0; e <= 19; ++e, p *= 10) {
    const Decimal18 d = RoundToDecimal18(p, 0);
    EXPECT_EQ(d.digits, kTenTo17);
    EXPECT_EQ(d.exponent, e);
    if (e == 19) break;
  }
}

TEST(Decimal18, MatchesTheReferenceOnRandomValues) {
  std::mt19937_64 g(18);
  for (int i = 0; i < 1500; ++i) {  // the whole range, subnormals included
    // The low bit is set because the reference cannot round a zero mantissa. The exponents run
    // from -16445 to 16320, which is 16383 - 63.
    ExpectMatchesReference(g() | 1, static_cast<int>(g() % 32766) - 16445);
  }
  for (int i = 0; i < 20000; ++i) {  // magnitudes near 1
    ExpectMatchesReference(g() | (std::uint64_t{1} << 63), static_cast<int>(g() % 200) - 163);
  }
}

}  // namespace
}  // namespace hillcast
