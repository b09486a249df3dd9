/*
 * Builds the expected text of a real in two rounding steps. The value's exact decimal expansion is
 * first rounded to 18 significant digits with a decimal exponent e. From e = 36 on those digits
 * are printed in scientific form; below that Fixed rounds them a second time, half up in
 * magnitude, at the requested decimal.
 */
#include "output/real_text_reference.h"

#include <cmath>
#include <cstdio>

#include "common/exact_decimal.h"

namespace hillcast::testing {
namespace {

std::string Scientific(bool negative, const std::string& digits, int e) {
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "%04d", e);
  return std::string(1, negative ? '-' : ' ') + digits[0] + "." + digits.substr(1) + "E+" +
         exponent;
}

// Adds one to the last digit of a digit string, carrying to the left.
std::string Increment(std::string digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return digits;
    }
    *it = '0';
  }
  return "1" + digits;
}

std::string Fixed(bool negative, const std::string& digits18, int e, int decimals) {
  // The digit at decimal position p (10^p): the 18 digits stand at e .. e-17.
  auto digit_at = [&](int p) {
    return p <= e && p >= e - 17 ? digits18[static_cast<std::size_t>(e - p)] : '0';
  };
  // Starting at 10^0 or above keeps an integer digit for values below 1.
  const int top = e > 0 ? e : 0;
  std::string kept;
  for (int p = top; p >= -decimals; --p) kept += digit_at(p);
  if (digit_at(-decimals - 1) >= '5') kept = Increment(kept);
  // The fraction is counted from the right, so a carry lands in the integer part: 9.999 at 2
  // decimals keeps 999, becomes 1000 and splits into 10 and 00.
  std::string integer = kept.substr(0, kept.size() - static_cast<std::size_t>(decimals));
  const std::string fraction = kept.substr(integer.size());
  const std::size_t first = integer.find_first_not_of('0');
  integer = first == std::string::npos ? "0" : integer.substr(first);
  return (negative ? "-" : "") + integer + (decimals > 0 ? "." + fraction : "");
}

}  // namespace

std::string ReferenceRealText(long double v, int decimals) {
  const bool negative = std::signbit(v);
  if (v == 0) return Fixed(negative, std::string(18, '0'), 0, decimals);
  int e = 0;
  const std::string digits = RoundTo18Digits(ExactDecimalOf(v), &e);
  if (e >= 36) return Scientific(negative, digits, e);
  return Fixed(negative, digits, e, decimals);
}

}  // namespace hillcast::testing
