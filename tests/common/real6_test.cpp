/*
 * Tests Real6, a six-byte real, in both directions: extended values rounded into it and raw bytes
 * read back. Known constants fix the byte layout, and random bytes must survive a round trip. A
 * table of boundary cases covers ties, carries and both ends of the range. The last test checks
 * that the three ways of converting report a value that is too large in their own manner: false,
 * an empty optional or an exception.
 */
#include "common/real6.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace hillcast {
namespace {

Real6Bytes BytesOf(Extended v) { return Real6::Store(v).Bytes(); }

TEST(Real6, BytesOfKnownConstants) {
  EXPECT_EQ(BytesOf(3.14159265358979323846L), (Real6Bytes{0x82, 0x21, 0xA2, 0xDA, 0x0F, 0x49}));
  EXPECT_EQ(BytesOf(2.718281828L), (Real6Bytes{0x82, 0x25, 0x58, 0x54, 0xF8, 0x2D}));
  // For -1 just two bytes are set: the first, which holds the exponent, and the last, whose top
  // bit is the sign.
  EXPECT_EQ(BytesOf(-1.0L), (Real6Bytes{0x81, 0, 0, 0, 0, 0x80}));
  EXPECT_EQ(BytesOf(0.0L), (Real6Bytes{}));
}

TEST(Real6, BytesRoundTrip) {
  std::mt19937_64 g(6);
  for (int i = 0; i < 10000; ++i) {
    Real6Bytes b;
    for (auto& byte : b) byte = static_cast<std::uint8_t>(g());
    // With a zero exponent byte the other bytes are lost, so such a pattern would not come back as
    // it was; the next test covers it.
    if (b[0] == 0) continue;
    const Real6 r = Real6::FromBytes(b);
    EXPECT_EQ(r.Bytes(), b);
    Extended again;
    ASSERT_TRUE(RoundToReal6(r.value(), &again));  // a Real6 value is its own rounding
    EXPECT_EQ(again, r.value());
  }
}

TEST(Real6, ExponentByteZeroMeansZero) {
  const Real6 r = Real6::FromBytes({0, 0xff, 0x12, 0x34, 0x56, 0xff});
  EXPECT_EQ(r.value(), 0.0L);
  // The last byte given has its sign bit set, yet the value must be plain zero.
  EXPECT_FALSE(std::signbit(r.value()));
  EXPECT_EQ(r.Bytes(), Real6Bytes{});
}

struct RoundingCase {
  const char* what;
  Extended input;
  Extended stored;
};

class Real6Rounding : public ::testing::TestWithParam<RoundingCase> {};

// The table follows the rounding of the first dropped bit. For 2 - 2^-40 that bit is set, so the
// value goes up to 2 and the exponent grows. At the low end the result after rounding counts: a
// value that rounds up to 2^-128 is kept, but 1.5 x 2^-129 becomes zero.
TEST_P(Real6Rounding, StoresTheNearestValue) {
  const RoundingCase& c = GetParam();
  // A value that is in no case of the table, so a call that returns true without writing is
  // noticed.
  Extended out = 12345.0L;
  ASSERT_TRUE(RoundToReal6(c.input, &out)) << c.what;
  EXPECT_EQ(out, c.stored) << c.what;
  EXPECT_EQ(std::signbit(out), std::signbit(c.stored)) << c.what;
}

// 2^-39 is the last kept bit of a Real6 near 1; 2^-40 the first dropped one.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Real6Rounding,
    ::testing::Values(RoundingCase{"first dropped bit alone rounds away", 1 + 0x1p-40L,
                                   1 + 0x1p-39L},
                      RoundingCase{"negative tie rounds away", -(1 + 0x1p-40L), -(1 + 0x1p-39L)},
                      RoundingCase{"just below the tie", 1 + 0x1p-40L - 0x1p-63L, 1.0L},
                      RoundingCase{"just above the tie", 1 + 0x1p-40L + 0x1p-63L, 1 + 0x1p-39L},
                      RoundingCase{"carry into the exponent", 2 - 0x1p-40L, 2.0L},
                      RoundingCase{"largest value kept", 0x1.fffffffffep126L, 0x1.fffffffffep126L},
                      RoundingCase{"rounds down to the largest",
                                   0x1.fffffffffep126L + 0x1p86L - 0x1p63L, 0x1.fffffffffep126L},
                      RoundingCase{"smallest value kept", 0x1p-128L, 0x1p-128L},
                      RoundingCase{"rounds up to the smallest", 0x1.ffffffffffp-129L, 0x1p-128L},
                      RoundingCase{"below the smallest is zero", 0x1.8p-129L, 0.0L},
                      RoundingCase{"tiny negative is unsigned zero", -0x1p-130L, 0.0L},
                      RoundingCase{"negative zero loses its sign", -0.0L, 0.0L},
                      RoundingCase{"subnormal extended", 0x1p-16400L, 0.0L}));

TEST(Real6, NoFormAtOrAbove2To127) {
  const Extended too_large[] = {
      0x1p127L, 0x1.ffffffffffp126L, -0x1.ffffffffffp126L, 0x1p200L, INFINITY, NAN};
  // The second and third values lie below 2^127 in size, but their 40th fraction bit rounds them
  // up to it, so they are refused as well.
  for (Extended v : too_large) {
    Extended out = 7.0L;
    EXPECT_FALSE(RoundToReal6(v, &out)) << v;
    EXPECT_EQ(out, 7.0L) << "output left alone";
    EXPECT_FALSE(Real6::FromExtended(v).has_value());
    EXPECT_THROW(Real6::Store(v), Real6Overflow);
  }
}

}  // namespace
}  // namespace hillcast
