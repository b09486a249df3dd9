// Sum, difference and product of two Real6 values in integer arithmetic, with
// the results of the extended-precision operation rounded to Real6.
//
// A Real6 value is taken apart as sign * m * 2^e, m of 40 bits in
// [2^39, 2^40) (or m = 0 for the value 0). The exact sum or product S of two
// such values is an integer of L bits times a power of two. The extended
// operation rounds S to 64 bits (to nearest, ties to even), then storing
// rounds that to 40 bits (to nearest, ties away from zero). With u the unit of
// the 40th bit of S and g = u / 2^24 that of the 64th, the stored value rounds
// up exactly when the part of S below u is at least u/2 - g/2 (a rounding to
// 64 bits that lands on u/2 lands on it from there, ties to even included,
// since u/2 is an even multiple of g). So both roundings are one:
//   result = u * floor(S / u + 1/2 + 2^-25),
// where the 2^-25 term is left out when S has at most 64 bits (the extended
// operation is then exact).
#pragma once
#include <cstdint>
#include <cstring>
#include <utility>

namespace hillcast {

// A Real6 value taken apart; the value 0 has m = 0, e = 0, negative = 0.
struct Real6Parts {
  std::uint64_t m;
  std::int32_t e;
  std::uint32_t negative;
};

namespace real6_arithmetic {

using Bits = std::uint64_t;
__extension__ typedef unsigned __int128 Wide;

// A double holds every Real6 value exactly: 40 significant bits, exponents
// within +-128. (A double that is no Real6 value loses its low bits.)
inline Real6Parts FromDouble(double d) noexcept {
  Bits b;
  std::memcpy(&b, &d, sizeof b);
  const auto biased = static_cast<std::int32_t>((b >> 52) & 0x7ff);
  if (biased == 0) return Real6Parts{0, 0, 0};
  const Bits m = ((b & ((Bits{1} << 52) - 1)) | (Bits{1} << 52)) >> 13;
  return Real6Parts{m, biased - 1075 + 13, static_cast<std::uint32_t>(b >> 63)};
}

inline double ToDouble(const Real6Parts& p) noexcept {
  if (p.m == 0) return 0.0;
  const Bits b = (static_cast<Bits>(p.negative) << 63) |
                 (static_cast<Bits>(p.e + 39 + 1023) << 52) | ((p.m - (Bits{1} << 39)) << 13);
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

// sign * m * 2^e, m in [2^39, 2^40), as stored: false when the magnitude is
// 2^127 or more; 0 when it is below 2^-128.
inline bool Store(std::uint32_t negative, Bits m, int e, Real6Parts* out) noexcept {
  const int top = e + 39;  // the value lies in [2^top, 2^(top+1))
  if (top >= 127) return false;
  *out = top < -128 ? Real6Parts{0, 0, 0} : Real6Parts{m, e, negative};
  return true;
}

inline int BitLength(Wide s) noexcept {
  const auto high = static_cast<Bits>(s >> 64);
  if (high != 0) return 128 - __builtin_clzll(high);
  const auto low = static_cast<Bits>(s);
  return low == 0 ? 0 : 64 - __builtin_clzll(low);
}

// a * b, stored: false when the product has no Real6 form. The product of
// two 40-bit significands has 79 or 80 bits; one of 79 is doubled first, so
// that the rounding shifts are constants.
inline bool Multiply(const Real6Parts& a, const Real6Parts& b, Real6Parts* out) noexcept {
  if (a.m == 0 || b.m == 0) {
    *out = Real6Parts{0, 0, 0};
    return true;
  }
  Wide s = static_cast<Wide>(a.m) * b.m;
  const int short_product = 1 - static_cast<int>(s >> 79);
  s <<= short_product;                     // 80 bits
  s += (Wide{1} << 39) + (Wide{1} << 15);  // u/2 + u/2^25, u = 2^40
  Bits m = static_cast<Bits>(s >> 40);
  const int carry = static_cast<int>(m >> 40);
  m >>= carry;
  return Store(a.negative ^ b.negative, m, a.e + b.e + 40 - short_product + carry, out);
}

// a + b, stored: false when the sum has no Real6 form.
inline bool Add(Real6Parts a, Real6Parts b, Real6Parts* out) noexcept {
  if (a.m == 0 || b.m == 0) {  // exact
    *out = a.m == 0 ? b : a;
    return true;
  }
  if (a.e < b.e || (a.e == b.e && a.m < b.m)) std::swap(a, b);  // |a| >= |b|
  const int d = a.e - b.e;
  // Far below the unit of the 64th bit of a, b moves nothing (not even when
  // it is taken from a power of two): the result is a.
  if (d > 88) {
    *out = a;
    return true;
  }
  const Wide big = static_cast<Wide>(a.m) << d;
  const Wide s = a.negative == b.negative ? big + b.m : big - b.m;
  if (s == 0) {
    *out = Real6Parts{0, 0, 0};
    return true;
  }
  const int length = BitLength(s);
  if (length <= 40) return Store(a.negative, static_cast<Bits>(s) << (40 - length), b.e - (40 - length), out);
  const int shift = length - 40;
  Wide add = Wide{1} << (shift - 1);
  if (length > 64) add += Wide{1} << (length - 65);
  Bits m = static_cast<Bits>((s + add) >> shift);
  const int carry = static_cast<int>(m >> 40);  // rounded up to 2^40
  m >>= carry;
  return Store(a.negative, m, b.e + shift + carry, out);
}

inline bool Subtract(const Real6Parts& a, Real6Parts b, Real6Parts* out) noexcept {
  b.negative ^= b.m != 0 ? 1u : 0u;
  return Add(a, b, out);
}

}  // namespace real6_arithmetic
}  // namespace hillcast
