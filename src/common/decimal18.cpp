#include "common/decimal18.h"

#include <bit>

#include "common/big_unsigned.h"

namespace hillcast {
namespace {

// floor(mantissa x 2^q x 10^a) and where the remainder stands against one
// half: -1 below, 0 exactly at, 1 above. The quotient must be below 2^64.
struct ScaledQuotient {
  std::uint64_t quotient;
  int against_half;
};

ScaledQuotient DivideScaled(std::uint64_t mantissa, int q, int a) noexcept {
  BigUnsigned numerator(mantissa);
  BigUnsigned denominator(1);
  if (a >= 0) {
    numerator.MultiplyByPowerOfFive(a);
  } else {
    denominator.MultiplyByPowerOfFive(-a);
  }
  const int twos = q + a;
  if (twos >= 0) {
    numerator.ShiftLeft(twos);
  } else {
    denominator.ShiftLeft(-twos);
  }
  // Shift-and-subtract long division: the quotient has at most 64 bits.
  BigUnsigned shifted = denominator;
  shifted.ShiftLeft(63);
  std::uint64_t quotient = 0;
  for (int bit = 63; bit >= 0; --bit) {
    if (Compare(numerator, shifted) >= 0) {
      numerator.Subtract(shifted);
      quotient |= std::uint64_t{1} << bit;
    }
    shifted.ShiftRightOne();
  }
  numerator.ShiftLeft(1);  // twice the remainder against the denominator
  return {quotient, Compare(numerator, denominator)};
}

}  // namespace

Decimal18 RoundToDecimal18(std::uint64_t mantissa, int binary_exponent) noexcept {
  const int top_bit = 63 - std::countl_zero(mantissa);
  // m < 2^(top_bit + q + 1) < 10^(e + 1): the decimal exponent is e or e - 1.
  int e = FloorLog10OfPowerOfTwo(top_bit + binary_exponent + 1);
  ScaledQuotient y = DivideScaled(mantissa, binary_exponent, 17 - e);
  if (y.quotient < kTenTo17) {
    --e;
    y = DivideScaled(mantissa, binary_exponent, 17 - e);
  }
  const bool round_up = y.against_half > 0 || (y.against_half == 0 && (y.quotient & 1) != 0);
  Decimal18 result{y.quotient + (round_up ? 1 : 0), e};
  if (result.digits == kTenTo18) {
    result.digits = kTenTo17;
    ++result.exponent;
  }
  return result;
}

}  // namespace hillcast
