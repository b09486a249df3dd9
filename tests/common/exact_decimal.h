// Test reference: the exact decimal expansion of an extended value, computed
// in base 10^9 independently of the production big integers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace hillcast::testing {

// value = digits x 10^exponent; digits has no leading zero ("" for zero).
struct ExactDecimal {
  std::string digits;
  int exponent = 0;
};

// mantissa x 2^binary_exponent, exactly.
ExactDecimal ExactDecimalOf(std::uint64_t mantissa, int binary_exponent);
// |v| exactly (v finite).
ExactDecimal ExactDecimalOf(long double v);

// The exact midpoint between |v| and the next larger extended value.
ExactDecimal MidpointAbove(long double v);

// The significand and binary exponent of |v|: |v| = mantissa x 2^exponent.
struct Binary {
  std::uint64_t mantissa;
  int exponent;
};
Binary BinaryOf(long double v);

// The exact value of a plain decimal text such as "-0.125" or "25e-1" (the
// sign is ignored).
ExactDecimal DecimalFromText(std::string_view text);

// -1, 0 or 1 as a is below, equal to or above b.
int CompareDecimals(const ExactDecimal& a, const ExactDecimal& b);

// The 18-digit rounding, literally: the first 18 significant digits, rounded
// to nearest with ties to even on all remaining digits; a carry to 19 digits
// gives 10^17 and one more in the decimal exponent. Returns the 18 digits and
// sets *decimal_exponent (the position of the first digit). digits non-empty.
std::string RoundTo18Digits(const ExactDecimal& d, int* decimal_exponent);

}  // namespace hillcast::testing
