#include "output/numbers/real_text.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/decimal18.h"

namespace hillcast {
namespace {

__extension__ using Uint128 = unsigned __int128;  // GCC and Clang on x86-64

constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> t{};
  t[0] = 1;
  for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
  return t;
}();

// 5^27 is the largest power of five below 2^64.
constexpr std::array<std::uint64_t, 28> kPowersOfFive = [] {
  std::array<std::uint64_t, 28> t{};
  t[0] = 1;
  for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 5;
  return t;
}();

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// For binary exponents E up to kZeroUpTo[d], |v| < 2^(E+1) <= 10^-(d+1): the
// text is zero at d decimals, since the first kept digit lies beyond them.
constexpr std::array<int, kMaxDecimals + 1> kZeroUpTo = [] {
  std::array<int, kMaxDecimals + 1> t{};
  for (std::size_t d = 0; d < t.size(); ++d) {
    int n = 0;  // the least n with 2^n >= 10^(d+1)
    while ((Uint128{1} << n) < kPowersOfTen[d + 1]) ++n;
    t[d] = -n - 1;
  }
  return t;
}();

// Binary exponents for which the 18 digits come from one 64 x 64-bit product:
// the decimal exponent stays within -10..17, so 10^(17 - e) = 5^j 2^j with
// 0 <= j <= 27.
constexpr int kFastLowest = -30;
constexpr int kFastHighest = 58;

// For a binary exponent E of the fast range: floor(log10(2^(E+1))), the
// decimal exponent of the values with that E or one more, and the largest
// mantissa M whose M x 2^(E-63) lies below 10^that (the values one less).
struct DecimalStart {
  int upper;
  std::uint64_t largest_below;
};

constexpr DecimalStart DecimalStartOf(int exponent) {
  const int upper = FloorLog10OfPowerOfTwo(exponent + 1);
  // The least mantissa reaching 10^upper: ceil(10^upper x 2^(63 - E)).
  Uint128 least;
  if (upper >= 0) {
    least = Uint128{kPowersOfTen[static_cast<std::size_t>(upper)]} << (63 - exponent);
  } else {
    const std::uint64_t divisor = kPowersOfTen[static_cast<std::size_t>(-upper)];
    least = ((Uint128{1} << (63 - exponent)) + divisor - 1) / divisor;
  }
  return {upper, static_cast<std::uint64_t>(least - 1)};
}

constexpr auto kDecimalStarts = [] {
  std::array<DecimalStart, kFastHighest - kFastLowest + 1> t{};
  for (int e = kFastLowest; e <= kFastHighest; ++e) {
    t[static_cast<std::size_t>(e - kFastLowest)] = DecimalStartOf(e);
  }
  return t;
}();

struct Unpacked {
  std::uint64_t mantissa;
  int biased_exponent;
  bool negative;
};

Unpacked Unpack(Extended v) noexcept {
  std::uint64_t mantissa;
  std::uint16_t sign_exponent;
  std::memcpy(&mantissa, &v, 8);
  std::memcpy(&sign_exponent, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
  return {mantissa, sign_exponent & 0x7fff, (sign_exponent & 0x8000) != 0};
}

// The 18 digits of M x 2^(E - 63), M normalised, E in the fast range.
Decimal18 FastDecimal18(std::uint64_t mantissa, int exponent) noexcept {
  const DecimalStart& start = kDecimalStarts[static_cast<std::size_t>(exponent - kFastLowest)];
  const int e = start.upper - (mantissa <= start.largest_below ? 1 : 0);
  const Uint128 scaled = Uint128{mantissa} * kPowersOfFive[static_cast<std::size_t>(17 - e)];
  const int shift = 63 - exponent - (17 - e);  // the digits are scaled / 2^shift
  const auto whole = static_cast<std::uint64_t>(scaled >> shift);
  const Uint128 fraction = scaled & ((Uint128{1} << shift) - 1);
  const Uint128 half = Uint128{1} << (shift - 1);
  const bool round_up = fraction > half || (fraction == half && (whole & 1) != 0);
  Decimal18 result{whole + (round_up ? 1 : 0), e};
  if (result.digits == kTenTo18) {
    result.digits = kTenTo17;
    ++result.exponent;
  }
  return result;
}

// floor(x / 10^k) for x < 2^63 and k in 1..19 by one multiplication: with
// 2^(l-1) < 10^k <= 2^l, the factor ceil(2^(63+l) / 10^k) is exact over that
// range (Granlund and Montgomery).
struct Reciprocal {
  Uint128 factor;
  int shift;
};

constexpr auto kTenthPowerReciprocals = [] {
  std::array<Reciprocal, 20> t{};
  for (std::size_t k = 1; k < t.size(); ++k) {
    int l = 0;
    while ((Uint128{1} << l) < kPowersOfTen[k]) ++l;
    const Uint128 power = Uint128{1} << (63 + l);
    t[k] = {(power + kPowersOfTen[k] - 1) / kPowersOfTen[k], 63 + l};
  }
  return t;
}();

std::uint64_t DivideByPowerOfTen(std::uint64_t x, int k) noexcept {
  const Reciprocal& r = kTenthPowerReciprocals[static_cast<std::size_t>(k)];
  return static_cast<std::uint64_t>((Uint128{x} * r.factor) >> r.shift);
}

// Writes the decimal digits of v (none for 0) so that they end at end.
char* WriteDigitsBefore(std::uint64_t v, char* end) noexcept {
  while (v >= 100) {
    const std::size_t pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    *--end = kDigitPairs[pair + 1];
    *--end = kDigitPairs[pair];
  }
  if (v >= 10) {
    const std::size_t pair = static_cast<std::size_t>(v) * 2;
    *--end = kDigitPairs[pair + 1];
    *--end = kDigitPairs[pair];
  } else if (v > 0) {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

int CountDigits(std::uint64_t v) noexcept {
  int n = 1;
  while (n < 20 && v >= kPowersOfTen[static_cast<std::size_t>(n)]) ++n;
  return n;
}

// Fixed-point text of value in units of 10^-decimals.
std::size_t WriteFixed(bool negative, std::uint64_t value, int decimals, char* out) noexcept {
  char* p = out;
  if (negative) *p++ = '-';
  // Dividing by the constant 100 of the common case costs no division.
  const std::uint64_t unit = decimals == 2 ? 100 : kPowersOfTen[static_cast<std::size_t>(decimals)];
  const std::uint64_t integer = decimals == 2 ? value / 100 : value / unit;
  const std::uint64_t fraction = decimals == 2 ? value % 100 : value % unit;
  p += CountDigits(integer);
  if (integer == 0) p[-1] = '0';
  WriteDigitsBefore(integer, p);
  if (decimals > 0) {
    *p++ = '.';
    p += decimals;
    char* first = WriteDigitsBefore(fraction, p);
    while (first > p - decimals) *--first = '0';
  }
  return static_cast<std::size_t>(p - out);
}

// Fixed-point text of digits x 10^trailing_zeros in units of 10^-decimals,
// where all the digits stand at or above the last decimal place.
std::size_t WriteFixedWithZeros(bool negative, std::uint64_t digits, int trailing_zeros,
                                int decimals, char* out) noexcept {
  char scratch[kRealTextCapacity];
  char* const end = scratch + sizeof scratch;
  char* first = end - trailing_zeros;
  std::memset(first, '0', static_cast<std::size_t>(trailing_zeros));
  first = WriteDigitsBefore(digits, first);
  while (end - first < decimals + 1) *--first = '0';
  std::size_t n = 0;
  if (negative) out[n++] = '-';
  const auto integer_digits = static_cast<std::size_t>(end - first - decimals);
  std::memcpy(out + n, first, integer_digits);
  n += integer_digits;
  if (decimals > 0) {
    out[n++] = '.';
    std::memcpy(out + n, first + integer_digits, static_cast<std::size_t>(decimals));
    n += static_cast<std::size_t>(decimals);
  }
  return n;
}

// " d.ddddddddddddddddd" or "-d...", then "E+" and the exponent in four digits.
std::size_t WriteScientific(bool negative, const Decimal18& d, char* out) noexcept {
  char digits[18];
  WriteDigitsBefore(d.digits, digits + 18);
  out[0] = negative ? '-' : ' ';
  out[1] = digits[0];
  out[2] = '.';
  std::memcpy(out + 3, digits + 1, 17);
  out[20] = 'E';
  out[21] = '+';
  int e = d.exponent;
  for (int i = 25; i >= 22; --i, e /= 10) out[i] = static_cast<char>('0' + e % 10);
  return 26;
}

std::size_t WriteDecimal(bool negative, const Decimal18& d, int decimals, char* out) noexcept {
  if (d.exponent >= 36) return WriteScientific(negative, d, out);
  // Digits dropped to reach `decimals` places; the first of them decides.
  const int dropped = 17 - d.exponent - decimals;
  if (dropped <= 0) return WriteFixedWithZeros(negative, d.digits, -dropped, decimals, out);
  if (dropped >= 20) return WriteFixed(negative, 0, decimals, out);
  const std::uint64_t kept = DivideByPowerOfTen(
      d.digits + 5 * kPowersOfTen[static_cast<std::size_t>(dropped - 1)], dropped);
  return WriteFixed(negative, kept, decimals, out);
}

std::size_t WriteSpecial(const Unpacked& u, char* out) noexcept {
  const bool infinite = (u.mantissa << 1) == 0 && u.biased_exponent == 0x7fff;
  const char* text = !infinite ? "nan" : (u.negative ? "-inf" : "inf");
  const std::size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return length;
}

}  // namespace

std::size_t FormatReal(Extended v, int decimals, char* out) noexcept {
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  const Unpacked u = Unpack(v);
  if (u.biased_exponent == 0x7fff) return WriteSpecial(u, out);
  if (u.mantissa == 0) return WriteFixed(u.negative, 0, decimals, out);
  const bool normalised = (u.mantissa >> 63) != 0;
  if (u.biased_exponent != 0 && !normalised) return WriteSpecial(u, out);  // unnormal
  // For subnormals this exponent bounds the magnitude from above.
  const int exponent = u.biased_exponent - real6_detail::kExtendedBias;
  if (exponent <= kZeroUpTo[static_cast<std::size_t>(decimals)]) {
    return WriteFixed(u.negative, 0, decimals, out);
  }
  const Decimal18 d = exponent >= kFastLowest && exponent <= kFastHighest
                          ? FastDecimal18(u.mantissa, exponent)
                          : RoundToDecimal18(u.mantissa, exponent - 63);
  return WriteDecimal(u.negative, d, decimals, out);
}

std::string SignificantText(Extended v, int digits) {
  char text[kRealTextCapacity];
  if (v == 0 || !std::isfinite(v)) return "0";
  const int e = static_cast<int>(std::floor(std::log10(std::fabs(v))));
  const int decimals = digits - 1 - e;
  if (decimals >= 0 && decimals <= kMaxDecimals && e < 16) {
    return std::string(text, FormatReal(v, decimals, text));
  }
  Extended mantissa = v / std::pow(10.0L, static_cast<Extended>(e));
  int exponent = e;
  if (std::fabs(mantissa) >= 10) mantissa /= 10, ++exponent;  // log10 rounded up
  if (std::fabs(mantissa) < 1) mantissa *= 10, --exponent;
  std::string t(text, FormatReal(mantissa, digits - 1, text));
  if (t.find("10.") == 0 || t.find("-10.") == 0) {  // rounded up to 10
    t = std::string(text, FormatReal(mantissa / 10, digits - 1, text));
    ++exponent;
  }
  return t + "e" + std::to_string(exponent);
}

}  // namespace hillcast
