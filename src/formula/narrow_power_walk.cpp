// The products of a power near 1 where its runs of equal steps are a few
// steps wide (raise_power.cpp derives the steps and their runs).
#include "formula/narrow_power_walk.h"

#include <algorithm>

namespace hillcast::power_walk {
namespace {

using u64 = std::uint64_t;

// The products in t = m D + c (c the rounding's constant): each takes
// s = t >> k and t +- s D. From one product to the next the step moves by a
// or a + 1 for a = (s D) >> k, the carry telling which, so while a stays
// each product is an add, a compare with the threshold H of the carry and a
// choice between two next P = s D, with no multiply. At a = 0 the step moves
// by one at each carry, and a run of equal steps of many products is
// crossed at once: the carry comes at the product that takes t past H. t and
// H stay below 2^64 while D < 2^24.
template <bool kRising>
struct NarrowWalk {
  static constexpr int kShift = kRising ? 39 : 40;
  static constexpr u64 kOne = u64{1} << kShift;
  static constexpr u64 kRound = kRising ? (u64{1} << 38) + (1 << 14) : kHalfSpan - (1 << 15) - 1;
  static constexpr u64 kLongRunBelow = kOne / 4;  // P of runs of 4 products or more
  u64 D;
  u64 t;
  u64 P = 0, H = 0;

  // len products while a stays.
  void Plainly(u64 a, u64 len) noexcept {
    const u64 aD = a * D, aN = a << kShift;
    for (u64 i = 0; i < len; ++i) {
      t = kRising ? t + P : t - P;
      const bool carry = kRising ? t >= H : t < H;
      const u64 P_a = kRising ? P + aD : P - aD;
      const u64 P_carry = kRising ? P_a + D : P_a - D;
      const u64 H_a = kRising ? H + aN : H - aN;
      P = carry ? P_carry : P_a;
      H = carry ? (kRising ? H_a + kOne : H_a - kOne) : H_a;
    }
  }
  // At a = 0, whole runs while they are long, within len products. Returns
  // the products left.
  u64 ByRuns(u64 len) noexcept {
    if (len == 0 || P >= kLongRunBelow) return len;
    const u64 first = (kRising ? H - 1 - t : t - H) / P + 1;  // the last one carries
    if (first > len) {
      t = kRising ? t + len * P : t - len * P;
      return 0;
    }
    t = kRising ? t + first * P : t - first * P;
    P = kRising ? P + D : P - D;
    H = kRising ? H + kOne : H - kOne;
    return RunsAfterACarry(len - first);
  }
  // The runs after a carry, in w = t mod 2^k rising, 2^k - 1 - (t mod 2^k)
  // falling: each product adds P to w, a carry takes 2^k away and moves P by
  // D. With 2^k = Q P + R, a run entered at w < P + D takes Q + [w < R] -
  // [w >= R + P] products (the last only falling, where P shrinks), and Q
  // and R follow P without a division.
  u64 RunsAfterACarry(u64 len) noexcept {
    const u64 low = t & (kOne - 1);
    u64 w = kRising ? low : kOne - 1 - low;
    u64 Q = kOne / P, R = kOne % P, QD = Q * D;
    while (len > 0 && (!kRising || P < kLongRunBelow)) {
      const bool longer = w < R, shorter = !kRising && w >= R + P;
      const u64 k = Q + (longer ? 1 : 0) - (shorter ? 1 : 0);
      if (k > len) break;
      len -= k;
      w = w - R + (longer ? P : 0) - (shorter ? P : 0);
      H = kRising ? H + kOne : H - kOne;
      if (kRising) {
        P += D;
        auto rem = static_cast<std::int64_t>(R) - static_cast<std::int64_t>(QD);
        while (rem < 0) rem += static_cast<std::int64_t>(P), --Q, QD -= D;
        R = static_cast<u64>(rem);
      } else {
        P -= D;
        R += QD;
        while (R >= P) R -= P, ++Q, QD += D;
      }
    }
    t = kRising ? H - kOne + w : H + kOne - 1 - w;
    if (len == 0 || (kRising && P >= kLongRunBelow)) return len;
    t = kRising ? t + len * P : t - len * P;  // less than a run
    return 0;
  }
  // n products, in stretches: P moves by (a + 1) D at most per product, and
  // a stays while P stays below (a + 1) 2^k rising, at a 2^k or above falling.
  void Products(u64 n) noexcept {
    while (n > 0) {
      const u64 s = t >> kShift;
      P = s * D;
      const u64 a = P >> kShift;
      H = kRising ? (s + a + 1) << kShift : (s - a) << kShift;
      const u64 room = kRising ? ((a + 1) << kShift) - 1 - P : P - (a << kShift);
      const u64 len = std::min(room / ((a + 1) * D) + 1, n);
      Plainly(a, a == 0 ? ByRuns(len) : len);
      n -= len;
    }
  }
};

template <bool kRising>
u64 StepPlainly64(u64 u, u64 D, u64 n) noexcept {
  using Walk = NarrowWalk<kRising>;
  Walk walk{D, (kRising ? u : kSpan - u) * D + Walk::kRound};
  walk.Products(n);
  const u64 m = (walk.t - Walk::kRound) / D;
  return kRising ? m : kSpan - m;
}

}  // namespace

u64 NarrowProducts(bool rising, u64 D, u64 u, u64 n) noexcept {
  return rising ? StepPlainly64<true>(u, D, n) : StepPlainly64<false>(u, D, n);
}

}  // namespace hillcast::power_walk
