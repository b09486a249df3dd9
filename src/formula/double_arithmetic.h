// Sum, difference, product, quotient and square root of Real6 values in
// double precision, with the results the extended operation gives once it is
// rounded to Real6.
//
// A double holds every Real6 value exactly (40 significant bits, exponents
// within +-128), and the double operations are correctly rounded: q is the
// exact result y rounded to 53 bits, |y - q| <= u / 2^14 with u the unit of
// the 40th bit. The extended operation rounds y to 64 bits (to nearest, ties
// to even), storing rounds that to 40 bits (to nearest, ties away from zero):
// with g = u / 2^24 the unit of the 64th bit, the stored value is the one
// below y exactly when the part of y below u is less than u/2 - g/2 (a
// rounding to 64 bits that reaches u/2 reaches it from there, ties to even
// included, u/2 being an even multiple of g). The part of q below u is a
// multiple of u / 2^13; unless it is exactly u/2, it lies at least u / 2^13
// from u/2, so y lies on the same side of u/2 - g/2 as q, and rounding q half
// up on its 13 low bits gives the stored value. When it is exactly u/2, the
// exact result decides: for a sum the error y - q (Knuth's two-sum), for a
// product the product of the significands in integers; a quotient or a root
// is done again in extended precision. Such ties are common: a sum of values
// a binade apart, a product by 3, end in exactly half a unit.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

#include "common/real6.h"
#include "formula/evaluation.h"
#include "formula/register_rounding.h"

namespace hillcast::double_arithmetic {

inline std::uint64_t BitsOf(double d) noexcept {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// The Real6 value of the rounded 40-bit significand in the bits b of a double.
inline EvalFailure Stored(std::uint64_t b, double* out) noexcept {
  constexpr unsigned kLowest = 1023 - 128, kHighest = 1023 + 126;  // biased exponents
  const auto biased = static_cast<unsigned>((b >> 52) & 0x7ff);
  if (biased - kLowest <= kHighest - kLowest) [[likely]] {
    std::memcpy(out, &b, sizeof b);
    return EvalFailure::kNone;
  }
  if (biased > kHighest) return EvalFailure::kResultTooLarge;  // also infinities and NaNs
  *out = 0.0;                                                  // below 2^-128
  return EvalFailure::kNone;
}

constexpr std::uint64_t kHalfUnit = 0x1000;  // half the unit of the 40th bit
constexpr std::uint64_t kBelowUnit = 0x1fff;

inline bool IsTie(double q) noexcept { return (BitsOf(q) & kBelowUnit) == kHalfUnit; }

// q rounded half up (in magnitude) on its 13 low bits: the stored value
// when q is no tie, or when q is exact (a true tie goes away from zero). The
// value stays in a vector register on its way (the tie test that precedes
// only steers a branch): a result feeds the next operation sooner.
inline EvalFailure RoundHalfUp(double q, double* out) noexcept {
  const __m128i bits = _mm_castpd_si128(_mm_set_sd(q));
  const __m128i rounded = _mm_and_si128(_mm_add_epi64(bits, _mm_set1_epi64x(kHalfUnit)),
                                        _mm_set1_epi64x(~static_cast<long long>(kBelowUnit)));
  const double r = _mm_cvtsd_f64(_mm_castsi128_pd(rounded));  // a carry moves into the exponent
  // Selections, not branches: *out is written even on a failure, which ends
  // the evaluation anyway.
  const double magnitude = std::fabs(r);
  *out = magnitude < 0x1p-128 ? 0.0 : r;
  return magnitude < 0x1p127 ? EvalFailure::kNone : EvalFailure::kResultTooLarge;  // also NaNs
}

// q is a tie, err = y - q exactly: up in magnitude unless y lies below
// q - g/2, g = 2^(E-63) for q in [2^E, 2^(E+1)).
inline EvalFailure RoundTie(double q, double err, double* out) noexcept {
  const std::uint64_t b = BitsOf(q);
  const int biased = static_cast<int>((b >> 52) & 0x7ff);
  const std::uint64_t half_g_bits = static_cast<std::uint64_t>(biased - 64) << 52;
  double half_g;
  std::memcpy(&half_g, &half_g_bits, sizeof half_g);
  const double towards_magnitude = q < 0.0 ? -err : err;
  const bool up = towards_magnitude >= -half_g;
  return Stored(up ? (b + kHalfUnit) & ~kBelowUnit : b & ~kBelowUnit, out);
}

// The extended operation rounded to Real6.
inline EvalFailure StoreExtended(Extended y, double* out) noexcept {
  Extended stored;
  if (!RoundToReal6Fast(y, &stored)) return EvalFailure::kResultTooLarge;
  *out = static_cast<double>(stored);  // exact
  return EvalFailure::kNone;
}

// Knuth's two-sum: the exact error of q = l + r.
inline double SumError(double l, double r, double q) noexcept {
  const double r_part = q - l;
  return (l - (q - r_part)) + (r - r_part);
}

// True when q = l + r exactly. For the operand of larger magnitude, say l,
// q - l is computed exactly (as in Fast2Sum), so it equals r only when the sum
// is exact; and an exact sum gives back each operand.
inline bool IsExactSum(double l, double r, double q) noexcept {
  return (q - l == r) & (q - r == l);
}

// Ties are common in exact sums (values a binade apart) and come as data, so
// they are not a branch: an exact tie is rounded half up like any other q.
// Only an inexact tie (about one in 8192 of inexact sums) needs the error.
inline EvalFailure Add(double l, double r, double* out) noexcept {
  const double q = l + r;
  // Both tests are computed, joined without a branch.
  const unsigned inexact_tie = unsigned{IsTie(q)} & unsigned{!IsExactSum(l, r, q)};
  if (inexact_tie != 0) [[unlikely]]
    return RoundTie(q, SumError(l, r, q), out);
  return RoundHalfUp(q, out);
}
inline EvalFailure Subtract(double l, double r, double* out) noexcept { return Add(l, -r, out); }
// A tie of q = l * r decided on the exact product of the 40-bit significands,
// p of 79 or 80 bits: the stored significand is floor(p / u + 1/2 + 2^-25)
// with u the unit of its 40th bit. q lies mid-grid, so in the binade of p.
inline EvalFailure MultiplyTie(double l, double r, double q, double* out) noexcept {
  __extension__ typedef unsigned __int128 Wide;
  const auto significand = [](double d) {
    return ((BitsOf(d) & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52)) >> 13;
  };
  Wide p = static_cast<Wide>(significand(l)) * significand(r);
  p <<= 1 - static_cast<int>(p >> 79);                 // 80 bits: u = 2^40
  p += (Wide{1} << 39) + (Wide{1} << 15);              // u/2 + u/2^25
  const auto m = static_cast<std::uint64_t>(p >> 40);  // 40 bits, or 2^40 on a carry
  const std::uint64_t b = BitsOf(q) & ~((std::uint64_t{1} << 52) - 1);  // sign, exponent
  return Stored(b + ((m - (std::uint64_t{1} << 39)) << 13), out);  // a carry adds 1 to the exponent
}

inline EvalFailure Multiply(double l, double r, double* out) noexcept {
  const double q = l * r;
  return IsTie(q) ? MultiplyTie(l, r, q, out) : RoundHalfUp(q, out);
}
// A product by a factor of at most kShortFactorBits significant bits (a
// constant such as 3 or 0.75) is exact in double, since a Real6 has 40:
// its ties are true ties, rounded half up with no test.
constexpr int kShortFactorBits = 13;
inline EvalFailure MultiplyExact(double l, double r, double* out) noexcept {
  return RoundHalfUp(l * r, out);
}

inline EvalFailure Divide(double l, double r, double* out) noexcept {
  if (r == 0.0) return EvalFailure::kDivisionByZero;
  const double q = l / r;
  return IsTie(q) ? StoreExtended(static_cast<Extended>(l) / r, out) : RoundHalfUp(q, out);
}
inline EvalFailure SquareRoot(double a, double* out) noexcept {
  if (a < 0.0) return EvalFailure::kSquareRootOfNegative;
  const double q = std::sqrt(a);
  return IsTie(q) ? StoreExtended(sqrtl(a), out) : RoundHalfUp(q, out);
}

// --- Sine, cosine and logarithm ------------------------------------------
//
// The extended functions (sinl, cosl, logl) are slow. Their double versions
// agree with them within 0.52 units of the 53rd bit over all arguments
// tried; wherever the double result lies more than kFunctionMargin such units
// from the point where the stored value changes (half a unit of the 40th bit,
// the 13 low bits 0x1000), the extended result lies on the same side and is
// stored as the double result rounded half up. Nearer (about 1 in 500), the
// extended function decides.
constexpr std::uint64_t kFunctionMargin = 8;

inline bool NearTie(double q) noexcept {
  const std::uint64_t low = BitsOf(q) & kBelowUnit;
  return (low > kHalfUnit ? low - kHalfUnit : kHalfUnit - low) <= kFunctionMargin;
}

constexpr double kAngleLimit = 0x1p63;

inline EvalFailure Sine(double a, double* out) noexcept {
  if (!(std::fabs(a) < kAngleLimit)) return EvalFailure::kAngleTooLarge;
  const double q = std::sin(a);
  return NearTie(q) ? StoreExtended(sinl(a), out) : RoundHalfUp(q, out);
}
inline EvalFailure Cosine(double a, double* out) noexcept {
  if (!(std::fabs(a) < kAngleLimit)) return EvalFailure::kAngleTooLarge;
  const double q = std::cos(a);
  return NearTie(q) ? StoreExtended(cosl(a), out) : RoundHalfUp(q, out);
}
inline EvalFailure Logarithm(double a, double* out) noexcept {
  if (!(a > 0.0)) return EvalFailure::kLogarithmOfNonPositive;
  const double q = std::log(a);
  return NearTie(q) ? StoreExtended(logl(a), out) : RoundHalfUp(q, out);
}

// acc := base, then k - 1 products, each stored: the power loop for a small,
// known k.
inline EvalFailure PowerByProducts(double base, unsigned k, double* out) noexcept {
  if (k == 2) return Multiply(base, base, out);
  double acc = base;
  for (unsigned i = 1; i < k; ++i)
    if (const EvalFailure f = Multiply(acc, base, &acc); f != EvalFailure::kNone) return f;
  *out = acc;
  return EvalFailure::kNone;
}

}  // namespace hillcast::double_arithmetic
