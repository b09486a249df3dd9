/*
 * Computes exact decimal values of extended numbers with plain base 10^9 arithmetic, for tests to
 * compare against. A long double is split into mantissa and binary exponent, multiplied out as
 * limbs and turned into digits with a decimal exponent. Text is read into the same form, with
 * trailing zeros moved into the exponent. Comparison and 18-digit rounding then work on the digit
 * strings alone.
 */
#include "common/exact_decimal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace hillcast::testing {
namespace {

constexpr std::uint32_t kBase = 1'000'000'000;
using Limbs = std::vector<std::uint32_t>;  // base 10^9, least significant first

// The product of a limb and a 32-bit factor plus the carry fits in 64 bits. An empty n, which
// stands for zero, stays empty.
void MultiplySmall(Limbs& n, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : n) {
    const std::uint64_t product = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(product % kBase);
    carry = product / kBase;
  }
  while (carry != 0) {
    n.push_back(static_cast<std::uint32_t>(carry % kBase));
    carry /= kBase;
  }
}

// Multiplies by the largest power of base below 10^9 at a time, then by base for what is left:
// 2^29 for base 2 and 5^12 for base 5. The base must be at least 2, or the chunk would not grow
// and its loop would not end.
void MultiplyByPower(Limbs& n, std::uint32_t base, int power) {
  std::uint32_t chunk = 1;
  int chunk_power = 0;
  while (std::uint64_t{chunk} * base < kBase) chunk *= base, ++chunk_power;
  for (; power >= chunk_power; power -= chunk_power) MultiplySmall(n, chunk);
  for (; power > 0; --power) MultiplySmall(n, base);
}

std::string ToText(const Limbs& n) {
  std::string text;
  char piece[16];
  for (auto it = n.rbegin(); it != n.rend(); ++it) {
    // Limbs after the first are padded to nine digits, since their leading zeros count: the limbs
    // {5, 1} give 1000000005.
    std::snprintf(piece, sizeof piece, text.empty() ? "%u" : "%09u", *it);
    text += piece;
  }
  const std::size_t first = text.find_first_not_of('0');
  return first == std::string::npos ? std::string() : text.substr(first);
}

__extension__ using Uint128 = unsigned __int128;

// Takes 128 bits because a midpoint's mantissa, 2m + 1, can need 65. For example, 1 x 2^-3 becomes
// 1 x 5^3 with exponent -3, that is 125 x 10^-3.
ExactDecimal Expand(Uint128 mantissa, int binary_exponent) {
  Limbs n;
  for (Uint128 m = mantissa; m != 0; m /= kBase) n.push_back(static_cast<std::uint32_t>(m % kBase));
  ExactDecimal d;
  if (binary_exponent >= 0) {
    MultiplyByPower(n, 2, binary_exponent);
  } else {
    // m / 2^s = m x 5^s / 10^s
    MultiplyByPower(n, 5, -binary_exponent);
    d.exponent = binary_exponent;
  }
  d.digits = ToText(n);
  if (d.digits.empty()) d.exponent = 0;
  // Trailing zeros move into the exponent, so equal values compare equal.
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back(), ++d.exponent;
  return d;
}

}  // namespace

ExactDecimal ExactDecimalOf(std::uint64_t mantissa, int binary_exponent) {
  return Expand(mantissa, binary_exponent);
}

ExactDecimal MidpointAbove(long double v) {
  const Binary b = BinaryOf(v);
  // (2m + 1) x 2^(e-1) equals (m + 1/2) x 2^e; with m = 3 and e = 0 this is 7/2, halfway between 3
  // and 4.
  return Expand(Uint128{b.mantissa} * 2 + 1, b.exponent - 1);
}

// Reads the x87 layout: eight bytes of significand with its leading bit stored, then sign and
// 15-bit exponent. The mask drops the sign. A biased exponent of 0 has the same scale as 1, so
// subnormals get -16445.
Binary BinaryOf(long double v) {
  std::uint64_t mantissa;
  std::uint16_t sign_exponent;
  std::memcpy(&mantissa, &v, 8);
  std::memcpy(&sign_exponent, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
  const int biased = sign_exponent & 0x7fff;
  return {mantissa, (biased == 0 ? 1 : biased) - 16383 - 63};
}

ExactDecimal ExactDecimalOf(long double v) {
  const Binary b = BinaryOf(v);
  return ExactDecimalOf(b.mantissa, b.exponent);
}

ExactDecimal DecimalFromText(std::string_view text) {
  ExactDecimal d;
  bool after_point = false;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    const char c = text[i];
    if (c == '.') {
      after_point = true;
    } else if (c >= '0' && c <= '9') {
      // Leading zeros are dropped from the digits, but after the point they still lower the
      // exponent: 0.05 becomes 5 with exponent -2. A sign matches neither branch and is skipped.
      if (!(d.digits.empty() && c == '0')) d.digits += c;
      if (after_point) --d.exponent;
    }
  }
  if (i < text.size()) d.exponent += std::stoi(std::string(text.substr(i + 1)));
  if (d.digits.empty()) return {};
  while (d.digits.back() == '0') d.digits.pop_back(), ++d.exponent;
  return d;
}

int CompareDecimals(const ExactDecimal& a, const ExactDecimal& b) {
  if (a.digits.empty() || b.digits.empty()) {
    return a.digits.empty() == b.digits.empty() ? 0 : (a.digits.empty() ? -1 : 1);
  }
  // With no leading zeros, digit count plus exponent gives the place of the first digit, so a
  // higher place means a larger value. At equal places the shorter text is padded with zeros
  // below.
  const auto top_a = static_cast<int>(a.digits.size()) + a.exponent;
  const auto top_b = static_cast<int>(b.digits.size()) + b.exponent;
  if (top_a != top_b) return top_a < top_b ? -1 : 1;
  const std::size_t length = std::max(a.digits.size(), b.digits.size());
  for (std::size_t i = 0; i < length; ++i) {
    const char da = i < a.digits.size() ? a.digits[i] : '0';
    const char db = i < b.digits.size() ? b.digits[i] : '0';
    if (da != db) return da < db ? -1 : 1;
  }
  return 0;
}

std::string RoundTo18Digits(const ExactDecimal& d, int* decimal_exponent) {
  std::string all = d.digits;
  *decimal_exponent = static_cast<int>(all.size()) - 1 + d.exponent;
  // Padding guarantees at least one digit after the 18 kept ones, so rest[0] exists. The exponent
  // was taken before this, so the added zeros do not shift it.
  if (all.size() < 19) all.append(19 - all.size(), '0');
  std::string kept = all.substr(0, 18);
  const std::string rest = all.substr(18);
  const bool beyond_half_digit = rest.find_first_not_of('0', 1) != std::string::npos;
  const bool odd = (kept.back() - '0') % 2 == 1;
  const bool up = rest[0] > '5' || (rest[0] == '5' && (beyond_half_digit || odd));
  if (!up) return kept;
  int i = 17;
  while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
    kept[static_cast<std::size_t>(i--)] = '0';
  if (i >= 0) {
    ++kept[static_cast<std::size_t>(i)];
    return kept;
  }
  ++*decimal_exponent;  // 999...9 became 10^18: divided by ten it is 10^17
  return "1" + std::string(17, '0');
}

}  // namespace hillcast::testing
