// The fast paths of the evaluator against the definitions they stand for:
// RoundToReal6Fast against RoundToReal6, and the operations in double
// precision against the extended operation rounded with RoundToReal6.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "common/real6.h"
#include "formula/double_arithmetic.h"
#include "formula/register_rounding.h"

namespace hillcast {
namespace {

// Runs each fast routine and its definition on the same inputs and demands equal results.
// FromParts assembles an 80-bit x87 value from sign, unbiased exponent and 64-bit mantissa with
// its explicit top bit, to steer the rounding test onto chosen bit patterns. The arithmetic tests
// draw operands from RandomReal6 or build them around a tie; Expected computes in Extended and
// rounds, Actual calls the double routine, and both answer with a Stored whose value is 0 on
// failure, so one comparison covers failure and value. Random generators have fixed seeds, so a
// failing case comes back on the next run.
Extended FromParts(bool negative, int exponent, std::uint64_t mantissa) {
  Extended v;
  const auto sign_exp = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (exponent + 16383));
  std::memcpy(&v, &mantissa, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &sign_exp, 2);
  return v;
}

// Compares the 10 bytes of the x87 format and leaves out the padding, which FromParts does not
// set. Unlike ==, it tells -0 from 0 and lets a NaN match itself.
bool SameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

TEST(RoundToReal6Fast, SameAsRoundToReal6) {
  std::mt19937_64 rng(9);
  for (int i = 0; i < 2'000'000; ++i) {
    std::uint64_t m = rng() | (std::uint64_t{1} << 63);
    // Real6 keeps 40 of the 64 mantissa bits, so 0x800000 in the rest is exactly half a unit. Case
    // 3 sets all the kept bits, and rounding up then carries into the next power of two.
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
    // Equal starting values let the comparison also cover what each function leaves in its output
    // when it returns false.
    Extended a = -7, b = -7;
    ASSERT_EQ(RoundToReal6(x, &a), RoundToReal6Fast(x, &b)) << std::hexfloat << x;
    ASSERT_TRUE(SameBits(a, b)) << std::hexfloat << x << " " << a << " " << b;
  }
  const Extended inf = std::numeric_limits<Extended>::infinity();
  for (const Extended x :
       {0.0L, -0.0L, inf, -inf, std::numeric_limits<Extended>::quiet_NaN(), 0x1p-16400L}) {
    Extended a = -7, b = -7;
    EXPECT_EQ(RoundToReal6(x, &a), RoundToReal6Fast(x, &b)) << x;
    EXPECT_TRUE(SameBits(a, b)) << x;
  }
}

// A signed value with a 40-bit significand m in [2^39, 2^40), exact in double. centre is the
// exponent applied to the integer m, so magnitudes lie around 2^(centre + 39).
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
  // Keeps magnitudes from 2^-128 to just under 2^127: at e = 87 the largest value is (2^40 - 1) *
  // 2^87.
  e = std::clamp(e, -128 - 39, 126 - 39);
  const double v = std::ldexp(static_cast<double>(m), e);
  return rng() & 1 ? -v : v;
}

struct Stored {
  EvalFailure failure;
  double value;
  bool operator==(const Stored&) const = default;
};

// op is 0 add, 1 subtract, 2 multiply, 3 divide, 4 square root of a alone. Widening double to
// Extended loses nothing, so the roundings are those of the extended operation and of
// RoundToReal6.
Stored Expected(int op, double a, double b) {
  const Extended l = a, r = b;
  if (op == 3 && b == 0) return {EvalFailure::kDivisionByZero, 0};
  if (op == 4 && a < 0) return {EvalFailure::kSquareRootOfNegative, 0};
  const Extended exact = op == 0   ? l + r
                         : op == 1 ? l - r
                         : op == 2 ? l * r
                         : op == 3 ? l / r
                                   : sqrtl(l);
  Extended stored = 0;
  if (!RoundToReal6(exact, &stored)) return {EvalFailure::kResultTooLarge, 0};
  return {EvalFailure::kNone, static_cast<double>(stored)};
}

Stored Actual(int op, double a, double b) {
  namespace da = double_arithmetic;
  // -99 shows up as a mismatch if an operation reports success without writing its result.
  Stored s{EvalFailure::kNone, -99};
  switch (op) {
    case 0: s.failure = da::Add(a, b, &s.value); break;
    case 1: s.failure = da::Subtract(a, b, &s.value); break;
    case 2: s.failure = da::Multiply(a, b, &s.value); break;
    case 3: s.failure = da::Divide(a, b, &s.value); break;
    default: s.failure = da::SquareRoot(a, &s.value); break;
  }
  if (s.failure != EvalFailure::kNone) s.value = 0;
  return s;
}

TEST(DoubleArithmetic, SameAsExtendedOperationStored) {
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
    for (int op = 0; op < 5; ++op) {
      const Stored expected = Expected(op, a, b), actual = Actual(op, a, b);
      ASSERT_EQ(actual, expected) << op << std::hexfloat << " " << a << " " << b;
      // The == of Stored takes -0 and 0 as equal, so the sign needs its own check.
      ASSERT_FALSE(actual.value == 0 && std::signbit(actual.value)) << "a stored zero has no sign";
    }
  }
}

TEST(DoubleArithmetic, TiesOfTheDoubleResultGoToTheExtendedOperation) {
  // 1 + 2^-40 ends in exactly half a unit of the 40th bit: a Real6 tie.
  const double half_unit = std::ldexp(1.0, -40);
  EXPECT_EQ(Actual(0, 1, half_unit), Expected(0, 1, half_unit));
  // Real6 steps by 2^-39 just above 1, and the tie goes up a whole step.
  EXPECT_EQ(Actual(0, 1, half_unit).value, 1 + 2 * half_unit);
  // Just below the tie in the exact sum, the double sum lands on it; the
  // extended sum rounds to 64 bits first and lands there too.
  const double below = half_unit - std::ldexp(1.0, -70);
  EXPECT_EQ(Actual(0, 1, below), Expected(0, 1, below));
  // 2^-63 is the last place of an Extended just above 1, so this sum is held exactly, below the
  // tie, and rounds down to 1. The double sum already sits on the tie.
  const double further = half_unit - std::ldexp(1.0, -63);
  EXPECT_EQ(Actual(0, 1, further), Expected(0, 1, further));
  EXPECT_EQ(Actual(0, 1, further).value, 1);
  // Products by constants of few bits end in half a unit half of the time.
  std::mt19937_64 rng(12);
  for (int i = 0; i < 100000; ++i) {
    const double x = RandomReal6(rng, static_cast<int>(rng() % 40) - 60);
    for (const double c : {3.0, 5.0, 1.5, -0.75, 7.0, 11.0, 0.1}) {
      ASSERT_EQ(Actual(2, c, x), Expected(2, c, x)) << std::hexfloat << c << " " << x;
      ASSERT_EQ(Actual(0, c, x), Expected(0, c, x)) << std::hexfloat << c << " " << x;
      ASSERT_EQ(Actual(3, x, c), Expected(3, x, c)) << std::hexfloat << c << " " << x;
    }
  }
}

TEST(DoubleArithmetic, ProductsByShortFactorsNeedNoTieTest) {
  namespace da = double_arithmetic;
  std::mt19937_64 rng(13);
  // Factors of 1 to kShortFactorBits significant bits, at any scale.
  for (int i = 0; i < 300000; ++i) {
    const int bits = 1 + static_cast<int>(rng() % da::kShortFactorBits);
    // The top bit is set to fix the length: bits = 3 gives 4 to 7. Scaling by 2^-bits below brings
    // that into [1/2, 1) before the random power of two.
    const auto m = static_cast<double>((rng() >> (64 - bits)) | (std::uint64_t{1} << (bits - 1)));
    double c = std::ldexp(m, static_cast<int>(rng() % 60) - 30 - bits);
    if (rng() & 1) c = -c;
    int centre = static_cast<int>(rng() % 280) - 140;
    if (rng() % 8 == 0) centre = 126 - 39;   // products overflow
    if (rng() % 8 == 0) centre = -128 - 39;  // products fall below 2^-128
    const double x = RandomReal6(rng, centre);
    Stored actual{EvalFailure::kNone, -99};
    // An n-bit factor times a 40-bit significand has at most n + 40 bits, so up to n = 13 a double
    // holds the product exactly and only the rounding to Real6 remains.
    actual.failure = da::MultiplyExact(c, x, &actual.value);
    if (actual.failure != EvalFailure::kNone) actual.value = 0;
    ASSERT_EQ(actual, Expected(2, c, x)) << std::hexfloat << c << " " << x;
  }
}

TEST(DoubleArithmetic, InexactSumsOnATieStillDecideOnTheExactError) {
  // 1 + r with r just above or below 2^-40: the double sum is the tie 1 + 2^-40.
  const double half_unit = std::ldexp(1.0, -40);
  // 63 and 64 straddle the last place of an Extended: 1 + 2^-40 - 2^-63 stays below the tie and
  // gives 1, while with 2^-64 the sum rounds onto the tie and gives 1 + 2^-39.
  for (const int k : {53, 60, 62, 63, 64, 65, 66, 70, 79}) {
    for (const double r : {half_unit + std::ldexp(1.0, -k), half_unit - std::ldexp(1.0, -k)}) {
      // The same sum is tried with both signs, with its operands swapped and as a subtraction.
      for (const double l : {1.0, -1.0}) {
        EXPECT_EQ(Actual(0, l, l * r), Expected(0, l, l * r)) << k;
        EXPECT_EQ(Actual(0, l * r, l), Expected(0, l * r, l)) << k;
        EXPECT_EQ(Actual(1, l, -l * r), Expected(1, l, -l * r)) << k;
      }
    }
  }
}

TEST(DoubleArithmetic, FunctionsSameAsExtendedFunctionsStored) {
  namespace da = double_arithmetic;
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> unit(-1, 1);
  int near_ties = 0;
  for (int i = 0; i < 1'500'000; ++i) {
    double a = unit(rng);
    switch (i % 5) {
      case 0: a *= 8; break;
      case 1: a *= 1e6; break;
      case 2: a = std::ldexp(a, static_cast<int>(rng() % 64)); break;    // up to 2^64
      case 3: a = std::ldexp(a, -static_cast<int>(rng() % 125)); break;  // tiny
      // Near multiples of half pi, where sine and cosine come close to 0 or to 1 in magnitude.
      default: a = 1.5707963267948966 * static_cast<int>(rng() % 2000) + a * 1e-6; break;
    }
    Extended stored_a = 0;
    if (!RoundToReal6(a, &stored_a)) continue;
    a = static_cast<double>(stored_a);
    for (int f = 0; f < 3; ++f) {
      Stored expected{EvalFailure::kNone, 0};
      Extended e = 0;
      if (f < 2 && !(std::fabs(a) < 0x1p63)) {
        expected.failure = EvalFailure::kAngleTooLarge;
      } else if (f == 2 && !(a > 0)) {
        expected.failure = EvalFailure::kLogarithmOfNonPositive;
      } else {
        const Extended exact = f == 0 ? sinl(a) : f == 1 ? cosl(a) : logl(a);
        expected = RoundToReal6(exact, &e) ? Stored{EvalFailure::kNone, static_cast<double>(e)}
                                           : Stored{EvalFailure::kResultTooLarge, 0};
      }
      Stored actual{EvalFailure::kNone, -99};
      actual.failure = f == 0   ? da::Sine(a, &actual.value)
                       : f == 1 ? da::Cosine(a, &actual.value)
                                : da::Logarithm(a, &actual.value);
      if (actual.failure != EvalFailure::kNone) actual.value = 0;
      ASSERT_EQ(actual, expected) << f << std::hexfloat << " " << a;
      if (f == 0 && da::NearTie(std::sin(a))) ++near_ties;
    }
  }
  EXPECT_GT(near_ties, 100);  // the extended path was taken too
}

}  // namespace
}  // namespace hillcast
