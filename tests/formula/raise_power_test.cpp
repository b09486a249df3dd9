// RaisePower against the plain loop of rounded products it stands for.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/real6.h"
#include "formula/operations.h"
#include "formula/raise_power.h"

namespace hillcast {
namespace {

Extended R6(Extended v) { return Real6::Store(v).value(); }
Extended Ulps(int n, int binade) { return std::ldexp(static_cast<Extended>(n), binade - 39); }

struct Outcome {
  EvalFailure failure;
  Extended value;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << DescribeFailure(o.failure) << " " << static_cast<double>(o.value);
}

Outcome Fast(Extended base, Extended exponent) {
  Outcome o{EvalFailure::kNone, -999};
  o.failure = RaisePower(base, exponent, &o.value);
  return o;
}

// The plain loop RaisePower stands for, step by step (up to 2^31 products):
// acc = base, k - 1 products each rounded to Real6, then 1 / acc, 1 or acc by
// the sign of the exponent.
Outcome Loop(Extended base, Extended exponent) {
  Outcome o{EvalFailure::kNone, -999};
  const std::uint32_t k = PowerCount(exponent);
  Extended acc = base;
  for (std::uint32_t i = 1; i < k; ++i) {
    if (!RoundToReal6(acc * base, &acc)) {
      o.failure = EvalFailure::kResultTooLarge;
      return o;
    }
  }
  if (exponent < 0.0L) {
    o.failure = acc == 0.0L ? EvalFailure::kNegativeExponentOfZero
                            : operations_detail::Store(1.0L / acc, &o.value);
    return o;
  }
  o.value = exponent == 0.0L ? 1.0L : acc;
  return o;
}

void ExpectSameAsLoop(Extended base, Extended exponent) {
  EXPECT_EQ(Fast(base, exponent), Loop(base, exponent))
      << std::hexfloat << "base " << base << " exponent " << exponent;
}

TEST(RaisePower, SmallExponentsOverManyBases) {
  std::vector<Extended> bases = {0,
                                 1,
                                 -1,
                                 2,
                                 -2,
                                 0.5L,
                                 -0.5L,
                                 3,
                                 10,
                                 0.1L,
                                 -0.7L,
                                 1.5L,
                                 R6(1e-20L),
                                 R6(1e20L),
                                 R6(1.7e38L),
                                 std::ldexp(1.0L, -128),
                                 1 + Ulps(1, 0),
                                 1 - Ulps(1, -1),
                                 -1 - Ulps(3, 0),
                                 2 - Ulps(1, 0),
                                 0.5L + Ulps(1, -1)};
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
  std::uniform_int_distribution<int> scale(-40, 40);
  for (int i = 0; i < 60; ++i) bases.push_back(R6(std::ldexp(mantissa(rng), scale(rng))));
  for (const Extended base : bases)
    for (int n = -40; n <= 40; ++n)
      for (const Extended fraction : {0.0L, 0.25L, 0.75L}) {
        ExpectSameAsLoop(base, n + fraction);
        ExpectSameAsLoop(base, n - fraction);
      }
}

TEST(RaisePower, LongRunsNearOne) {
  // Bases within a few units of 1 take about one unit per product, for
  // millions of products, and end wherever the roundings lead.
  std::vector<Extended> bases;
  for (const int j : {1, 2, 3, 7, 100, 1000, 1 << 12, 1 << 14, 1 << 17, 1 << 20}) {
    bases.push_back(1 + Ulps(j, 0));
    bases.push_back(1 - Ulps(j, -1));
    bases.push_back(-1 - Ulps(j, 0));
    bases.push_back(-(1 - Ulps(j, -1)));
  }
  for (const Extended base : bases)
    for (const Extended exponent : {1000.0L, 65537.0L, 1000000.0L, -999999.0L})
      ExpectSameAsLoop(base, exponent);
}

TEST(RaisePower, RandomBasesNearOne) {
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int> units(1, 1 << 22);
  std::uniform_int_distribution<int> exponent(2, 300000);
  for (int i = 0; i < 150; ++i) {
    const int j = units(rng);
    const Extended base = i % 2 ? 1 + Ulps(j, 0) : 1 - Ulps(j, -1);
    ExpectSameAsLoop(i % 3 ? base : -base, exponent(rng));
  }
}

TEST(RaisePower, DecidedByBoundsAsTheLoopDecides) {
  // The loop is still affordable here: 1 + 2^-16 overflows after about 5.8e6
  // products, 1 - 2^-16 reaches 0 long before 10^7.
  for (const Extended base : {1 + std::ldexp(1.0L, -16), -(1 + std::ldexp(1.0L, -16)),
                              1 - std::ldexp(1.0L, -16), 1.001L, 0.999L})
    for (const Extended exponent : {1.0e7L, -1.0e7L, 3000.0L, 4000000.0L})
      ExpectSameAsLoop(R6(base), exponent);
}

TEST(RaisePower, HugeExponentsFinish) {
  struct Case {
    Extended base, exponent;
    Outcome expected;
  };
  const Extended big = 2000000000;
  const std::vector<Case> cases = {
      {1, big, {EvalFailure::kNone, 1}},
      {-1, big, {EvalFailure::kNone, 1}},
      {-1, big + 1, {EvalFailure::kNone, -1}},
      {-1, -(big + 1), {EvalFailure::kNone, -1}},
      {0.5L, big, {EvalFailure::kNone, 0}},
      {-0.5L, big + 1, {EvalFailure::kNone, 0}},
      {0.5L, -big, {EvalFailure::kNegativeExponentOfZero, -999}},
      {2, big, {EvalFailure::kResultTooLarge, -999}},
      {0, big, {EvalFailure::kNone, 0}},
      {1.0000001L, big, {EvalFailure::kResultTooLarge, -999}},
      {0.9999999L, big, {EvalFailure::kNone, 0}},
      // |exponent| >= 2^31: n = -2^31, 2^31 - 1 products, then inverted.
      {-1, 1e10L, {EvalFailure::kNone, 1}},
      {2, 1e10L, {EvalFailure::kResultTooLarge, -999}},
      {1, -1e30L, {EvalFailure::kNone, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Fast(R6(c.base), c.exponent), c.expected)
        << static_cast<double>(c.base) << "^" << static_cast<double>(c.exponent);
}

TEST(RaisePower, HugeExponentsOfBasesNextToOne) {
  // 2^31 - 1 products of 1 + 2^-39 neither overflow nor settle; the result
  // rises by a whole number of units per product. Compare one binade's worth
  // of products with the loop, then check the full walk stays in [1, 2).
  const Extended base = 1 + Ulps(1, 0);
  ExpectSameAsLoop(base, 3000000);
  const Outcome o = Fast(base, 2147483647.0L);
  ASSERT_EQ(o.failure, EvalFailure::kNone);
  EXPECT_GT(o.value, 1.0038L);  // (1 + 2^-39)^(2^31) = e^(2^-8) above 1.0039
  EXPECT_LT(o.value, 1.0040L);
  const Outcome below = Fast(1 - Ulps(1, -1), 2147483647.0L);
  ASSERT_EQ(below.failure, EvalFailure::kNone);
  EXPECT_GT(below.value, 0.998L);
  EXPECT_LT(below.value, 0.999L);
}

// The slowest powers bench/power_search found (and the one that once took a
// minute), with the plain loop's results recorded: the loop takes seconds to
// minutes for each. Rerun Loop on a case to check an entry.
TEST(RaisePower, SlowestFoundMatchTheLoopsRecordedResults) {
  struct Case {
    Extended base, exponent;
    EvalFailure failure;
    Extended loop_result;
  };
  const Case cases[] = {
      {0x8.0000055e6p-3L, 2147483647, EvalFailure::kNone, 0xf.312bf99dp+120L},  // 1+1/25000000
      {0x8.0000055e6p-3L, -2147483648.0L, EvalFailure::kNone, 0x8.6ce9e4773p-127L},
      {0xf.fffff5434p-4L, 2147483647, EvalFailure::kNone, 0x8.6ce80468dp-127L},
      {0x8.000000037p-3L, 2147483647, EvalFailure::kNone, 0x9.eaceaaaf2p-3L},
      {0x8.0001p-3L, 46000000, EvalFailure::kNone, 0xb.f3905c758p+123L},   // 1+2^-19
      {0x8.00008p-3L, 90000000, EvalFailure::kNone, 0xe.3244eac39p+120L},  // 1+2^-20
      {0x8.00008637cp-3L, 80000000, EvalFailure::kNone, 0xa.abb3d444dp+112L},
      {0xf.ffffe5281p-4L, 1500000000, EvalFailure::kNone, 0},
      {0xf.fffef3908p-4L, 120000000, EvalFailure::kNone, 0},
      {0xf.ffff8p-4L, 185338417, EvalFailure::kNone, 0xb.504f7c0bbp-131L},  // 1-2^-21
      {0x8.00005a828p-3L, 130026111, EvalFailure::kNone, 0xb.504ed8d33p+123L},
      {0xf.ffff67c81p-4L, 155850409, EvalFailure::kNone, 0xb.504f3c69cp-131L},
      {0xf.ffff28bbp-4L, 110202839, EvalFailure::kNone, 0xb.504f8a1p-131L},
      {0x8.00008p-3L, 91942457, EvalFailure::kNone, 0xb.504ef5d1p+123L},
      {0x8.00009837fp-3L, 77314092, EvalFailure::kNone, 0xb.504f016edp+123L},
      {0x8.00004f7aap-3L, 148072218, EvalFailure::kNone, 0xb.504f17fep+123L},
      {0x8.00004p-3L, 183884870, EvalFailure::kNone, 0xb.504ee7a99p+123L},  // 1+2^-18
      {0xf.ffff9d4c7p-4L, 240354391, EvalFailure::kNone, 0xb.504f4cbb7p-131L},
      {0xf.ffff610adp-4L, 149242890, EvalFailure::kNone, 0xb.504f66ad7p-131L},
      {0xf.ffff856d4p-4L, 193544017, EvalFailure::kNone, 0xb.504f55d19p-131L},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(R6(c.base), c.base);
    EXPECT_EQ(Fast(c.base, c.exponent), (Outcome{c.failure, c.loop_result}))
        << std::hexfloat << "base " << c.base << " exponent " << c.exponent;
  }
}

// ------------------------------------------------- products from any acc

using u64 = std::uint64_t;
__extension__ using u128 = unsigned __int128;

// The plain loop from acc: n products, each rounded to Real6.
Extended LoopFrom(Extended acc, Extended base, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!RoundToReal6(acc * base, &acc)) return -1;  // overflow: not reached here
  }
  return acc;
}

u64 InverseOfOdd(u64 d) {  // d^-1 modulo 2^64
  u64 x = d;
  for (int i = 0; i < 6; ++i) x *= 2 - d * x;
  return x;
}

// A binade's walk near 1 in its 40-bit significands m: one product moves m
// by (m D + round) >> shift units, up for a base 1 + D 2^-39, down for
// 1 - D 2^-40. Only to find start points; the loop decides what is right.
struct NearOne {
  bool rising;
  u64 D;
  int shift() const { return rising ? 39 : 40; }
  u64 round() const { return rising ? (u64{1} << 38) + (1 << 14) : (u64{1} << 39) - (1 << 15) - 1; }
  Extended base() const {
    return rising ? 1.0L + std::ldexp(static_cast<Extended>(D), -39)
                  : 1.0L - std::ldexp(static_cast<Extended>(D), -40);
  }
  Extended Acc(u64 m) const { return std::ldexp(static_cast<Extended>(m), rising ? -39 : -40); }
  u64 Next(u64 m) const {
    const u64 step = static_cast<u64>((u128{m} * D + round()) >> shift());
    return rising ? m + step : m - step;
  }
  // The m whose product gives `to`, 0 when none does (Next never decreases).
  u64 Before(u64 to) const {
    u64 lo = u64{1} << 39, hi = (u64{1} << 40) - 1;
    while (lo < hi) {
      const u64 mid = lo + (hi - lo) / 2;
      if (Next(mid) < to) lo = mid + 1;
      else hi = mid;
    }
    return Next(lo) == to ? lo : 0;
  }
  // The significand whose t = m D + round is a whole multiple of 2^shift:
  // the step's carry then comes exactly at the threshold.
  u64 OnTheThreshold() const {
    const u64 mask = (u64{1} << shift()) - 1;
    const u64 r = (0 - round()) * InverseOfOdd(D) & mask;
    return rising ? (u64{1} << 39) + r : r;  // rising: the one in the binade
  }
};

// Starts a few products before a significand that lands exactly on the
// threshold of a carry, for steps from a fraction of a run to several runs
// wide (D from 2^11 to 2^24), and compares n products with the plain loop.
TEST(MultiplyRounded, ProductsThatLandExactlyOnACarryMatchTheLoop) {
  std::mt19937_64 rng(20261220);
  int tried = 0;
  for (int i = 0; i < 400; ++i) {
    const NearOne walk{i % 2 == 0,
                       (rng() % (u64{1} << (12 + i % 13))) | 1 | (u64{1} << (11 + i % 13))};
    u64 m = walk.OnTheThreshold();
    if (m < (u64{1} << 39)) continue;  // falling: not in this binade
    for (int back = 1 + i % 4; back > 0 && m != 0; --back) m = walk.Before(m);
    if (m == 0) continue;  // no product lands there
    ++tried;
    for (const std::uint32_t n : {1u, 7u, 3000u, 200000u}) {
      Extended fast = -2;
      ASSERT_EQ(MultiplyRounded(walk.Acc(m), walk.base(), n, &fast), EvalFailure::kNone);
      ASSERT_EQ(fast, LoopFrom(walk.Acc(m), walk.base(), n))
          << std::hex << (walk.rising ? "rising" : "falling") << " D " << walk.D << " m " << m
          << std::dec << " n " << n;
    }
  }
  EXPECT_GT(tried, 100);
}

// A falling run is at times one product shorter than its width says: with
// P = s D for the step s and 2^40 = Q P + R, a run entered at w (2^40 - 1
// less t's low 40 bits, t = m D + round) in [R + P, P + D), which needs
// R < D. Builds such entries and starts a product before, at the carry
// into the run.
TEST(MultiplyRounded, FallingRunsOneProductShortMatchTheLoop) {
  std::mt19937_64 rng(1220);
  const u128 one = u128{1} << 40;
  int tried = 0;
  for (int i = 0; i < 60 && tried < 12; ++i) {
    const NearOne walk{false, ((u64{1} << 18) + rng() % (u64{1} << 18)) | 1};
    const u64 D = walk.D;
    for (u64 s = D / 2; s < D && tried < 12; ++s) {
      const u64 P = s * D, R = static_cast<u64>(one % P);
      if (R >= D) continue;
      // The w of the window whose t = m D + round for a whole m.
      const u64 residue = static_cast<u64>((u128{s + 1} * one - 1 - walk.round()) % D);
      const u64 w = P + (residue + D - P % D) % D;
      if (w < R + P || w >= P + D) continue;
      const u64 t = static_cast<u64>(u128{s} * one + one - 1 - w);
      const u64 m = (t - walk.round()) / D;
      const bool stays = u128{m} * ((u64{1} << 40) - D) >= u128{1} << 79;
      if (m < (u64{1} << 39) || !stays) continue;
      const u64 before = m + s + 1;  // a product of step s + 1 comes to m
      if (walk.Next(before) != m) continue;
      ++tried;
      for (const std::uint32_t n : {2u, 3000u, 100000u}) {
        Extended fast = -2;
        ASSERT_EQ(MultiplyRounded(walk.Acc(before), walk.base(), n, &fast), EvalFailure::kNone);
        ASSERT_EQ(fast, LoopFrom(walk.Acc(before), walk.base(), n))
            << std::hex << "D " << D << " m " << before << std::dec << " n " << n;
      }
    }
  }
  EXPECT_GE(tried, 3);
}

}  // namespace
}  // namespace hillcast
