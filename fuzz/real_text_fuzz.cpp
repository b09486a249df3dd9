// Fuzz target "real_text": FormatReal on arbitrary extended bit patterns.
//
// Input: 10 bytes of an 80-bit extended value (little endian, as in memory),
// then one byte for the decimals (mapped to -3..21, so that clamping to 0..18
// is exercised too); missing bytes count as 0. The pattern is made canonical
// (the explicit integer bit set for normal numbers, infinities and NaNs,
// cleared for zeros and subnormals) and the text must equal that of a slow
// exact reference written here from the rule:
//   - the exact dyadic value is reduced to 18 significant decimal digits,
//     rounded to nearest with ties to even; an integer reaching 10^18 is
//     divided by ten again and the exponent grows by one;
//   - a magnitude of 10^36 or more takes the 26-character scientific form:
//     " " or "-", the first digit, ".", the other 17 digits, "E+", the decimal
//     exponent in four digits;
//   - otherwise the digits are cut at the D-th decimal, the first dropped digit
//     alone deciding (5 or more rounds the magnitude up, carrying); "-" for
//     every negative value even when all digits are 0; "0" for an integer
//     part of 0; integer digits beyond the 18th are "0"; with D = 0 no point;
//   - a zero is "0" and D zeros after a point, "-" in front for -0;
//   - NaN is "nan", the infinities "inf" and "-inf".
// The raw pattern, canonical or not, is also formatted; it must not crash or
// write more than kRealTextCapacity bytes. The same bytes also give a value
// near a decimal one (see NearDecimal), checked in the same way.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/real6.h"
#include "fuzz_check.h"
#include "output/numbers/real_text.h"

namespace {

using hillcast::Extended;
using hillcast_fuzz::Escaped;

// ------------------------------------------------ a small natural number

class Natural {
 public:
  explicit Natural(std::uint64_t v = 0) {
    while (v != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(v));
      v >>= 32;
    }
  }

  void MultiplyBy(std::uint32_t m) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * m + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    Trim();
  }

  // *this * m for a 64-bit m.
  Natural Times(std::uint64_t m) const {
    Natural low = *this;
    low.MultiplyBy(static_cast<std::uint32_t>(m));
    Natural high = *this;
    high.MultiplyBy(static_cast<std::uint32_t>(m >> 32));
    low.Add(high.Shifted(32));
    return low;
  }

  void Add(const Natural& b) {
    if (limbs_.size() < b.limbs_.size()) limbs_.resize(b.limbs_.size(), 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint64_t t = std::uint64_t{limbs_[i]} + (i < b.limbs_.size() ? b.limbs_[i] : 0) + carry;
      limbs_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  Natural Shifted(int bits) const {
    Natural r;
    if (limbs_.empty()) return r;
    const int whole = bits / 32;
    const int part = bits % 32;
    r.limbs_.assign(static_cast<std::size_t>(whole), 0);
    std::uint32_t carry = 0;
    for (const std::uint32_t limb : limbs_) {
      r.limbs_.push_back(part == 0 ? limb : (limb << part) | carry);
      carry = part == 0 ? 0 : limb >> (32 - part);
    }
    if (carry != 0) r.limbs_.push_back(carry);
    return r;
  }

  friend int Compare(const Natural& a, const Natural& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

  void Subtract(const Natural& b) {  // *this >= b
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t t = std::int64_t{limbs_[i]} - borrow - (i < b.limbs_.size() ? std::int64_t{b.limbs_[i]} : 0);
      borrow = t < 0;
      if (t < 0) t += std::int64_t{1} << 32;
      limbs_[i] = static_cast<std::uint32_t>(t);
    }
    Trim();
  }

  bool IsZero() const { return limbs_.empty(); }

  bool Bit(int i) const {
    const auto limb = static_cast<std::size_t>(i / 32);
    return limb < limbs_.size() && ((limbs_[limb] >> (i % 32)) & 1) != 0;
  }

  // The exponent of a power of two, or -1 for any other number.
  int PowerOfTwo() const {
    if (limbs_.empty()) return -1;
    for (std::size_t i = 0; i + 1 < limbs_.size(); ++i)
      if (limbs_[i] != 0) return -1;
    const std::uint32_t top = limbs_.back();
    if ((top & (top - 1)) != 0) return -1;
    return static_cast<int>(32 * (limbs_.size() - 1)) + __builtin_ctz(top);
  }

  // Bits from, from + 1, ... (at most 64 of them) as a number.
  std::uint64_t BitsFrom(int from) const {
    std::uint64_t r = 0;
    for (int i = 63; i >= 0; --i) r = r << 1 | static_cast<std::uint64_t>(Bit(from + i));
    return r;
  }

  bool BitsBelowZero(int n) const {  // bits 0 .. n - 1 all clear
    for (std::size_t i = 0; i < limbs_.size() && 32 * i < static_cast<std::size_t>(n); ++i) {
      const int width = std::min(32, n - static_cast<int>(32 * i));
      const std::uint32_t mask = width == 32 ? ~0u : (1u << width) - 1;
      if ((limbs_[i] & mask) != 0) return false;
    }
    return true;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;  // least significant first
};

// q = num / den for a quotient below 2^64; num becomes the remainder.
std::uint64_t Divide(Natural* num, const Natural& den) {
  std::uint64_t q = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const Natural part = den.Shifted(bit);
    if (Compare(*num, part) >= 0) {
      num->Subtract(part);
      q |= std::uint64_t{1} << bit;
    }
  }
  return q;
}

// ------------------------------------------------ the reference text

struct Bits {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
};

Bits BitsOf(Extended v) {
  Bits b{};
  std::memcpy(&b.significand, &v, 8);
  std::memcpy(&b.sign_exponent, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
  return b;
}

Extended FromBits(Bits b) {
  Extended v = 0.0L;
  std::memcpy(&v, &b.significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &b.sign_exponent, 2);
  return v;
}

// 10^k, computed once.
const Natural& PowerOfTen(int k) {
  static std::vector<Natural> powers{Natural(1)};
  while (powers.size() <= static_cast<std::size_t>(k)) {
    Natural next = powers.back();
    next.MultiplyBy(10);
    powers.push_back(std::move(next));
  }
  return powers[static_cast<std::size_t>(k)];
}

// The exact quotient significand * 2^power * 10^ten as num / den.
struct Ratio {
  Natural num, den;
};

Ratio Scaled(std::uint64_t significand, int power, int ten) {
  Ratio r{ten >= 0 ? PowerOfTen(ten).Times(significand) : Natural(significand),
          ten >= 0 ? Natural(1) : PowerOfTen(-ten)};
  if (power >= 0) {
    r.num = r.num.Shifted(power);
  } else {
    r.den = r.den.Shifted(-power);
  }
  return r;
}

// Compares significand * 2^power with 10^k.
int CompareWithPowerOfTen(std::uint64_t significand, int power, int k) {
  const Ratio r = Scaled(significand, power, -k);
  return Compare(r.num, r.den);
}

std::string ReferenceText(Extended v, int decimals) {
  const Bits bits = BitsOf(v);
  const bool negative = (bits.sign_exponent & 0x8000) != 0;
  const int biased = bits.sign_exponent & 0x7fff;
  const std::string sign = negative ? "-" : "";
  if (biased == 0x7fff) {
    if ((bits.significand << 1) != 0) return "nan";
    return sign + "inf";
  }
  if (bits.significand == 0) return sign + "0" + (decimals > 0 ? "." + std::string(decimals, '0') : "");

  // |v| = significand * 2^power, exactly.
  const std::uint64_t significand = bits.significand;
  const int power = (biased == 0 ? 1 : biased) - 16383 - 63;

  // e with 10^e <= |v| < 10^(e+1).
  int e = static_cast<int>(std::floor(std::log10(std::fabs(v))));
  while (CompareWithPowerOfTen(significand, power, e) < 0) --e;
  while (CompareWithPowerOfTen(significand, power, e + 1) >= 0) ++e;

  // 18 digits: |v| * 10^(17 - e) to the nearest integer, ties to even.
  Ratio scaled = Scaled(significand, power, 17 - e);
  Natural& num = scaled.num;
  const Natural& den = scaled.den;
  std::uint64_t digits;
  int half;                                              // the remainder compared with half the divisor
  if (const int shift = den.PowerOfTwo(); shift >= 0) {  // a division by 2^shift
    digits = num.BitsFrom(shift);
    half = shift == 0 ? -1 : !num.Bit(shift - 1) ? -1 : num.BitsBelowZero(shift - 1) ? 0 : 1;
  } else {
    digits = Divide(&num, den);
    half = Compare(num.Shifted(1), den);
  }
  if (half > 0 || (half == 0 && digits % 2 == 1)) ++digits;
  constexpr std::uint64_t k1e17 = 100000000000000000ull;
  if (digits == 10 * k1e17) {
    digits = k1e17;  // 10^18 / 10, exact
    ++e;
  }

  const std::string d18 = std::to_string(digits);
  if (e >= 36) {
    char exponent[8];
    std::snprintf(exponent, sizeof exponent, "%04d", e);
    return std::string(negative ? "-" : " ") + d18[0] + "." + d18.substr(1) + "E+" + exponent;
  }

  // The value is digits * 10^(e - 17); keep `decimals` places.
  const int t = e - 17 + decimals;
  std::string kept;
  if (t >= 0) {
    kept = d18 + std::string(static_cast<std::size_t>(t), '0');
  } else {
    const int dropped_places = -t;
    std::uint64_t k = 0;
    int first_dropped = 0;
    if (dropped_places <= 18) {
      std::uint64_t p = 1;
      for (int i = 1; i < dropped_places; ++i) p *= 10;  // 10^(dropped_places - 1)
      first_dropped = static_cast<int>((digits / p) % 10);
      k = digits / p / 10;
    }
    if (first_dropped >= 5) ++k;
    kept = std::to_string(k);
  }
  if (kept.size() < static_cast<std::size_t>(decimals) + 1)
    kept.insert(0, static_cast<std::size_t>(decimals) + 1 - kept.size(), '0');
  const std::string integer = kept.substr(0, kept.size() - static_cast<std::size_t>(decimals));
  const std::string fraction = kept.substr(kept.size() - static_cast<std::size_t>(decimals));
  return sign + integer + (decimals > 0 ? "." + fraction : "");
}

// ------------------------------------------------ the check

std::string Describe(Extended v, int decimals, Bits bits) {
  char text[160];
  std::snprintf(text, sizeof text, "bits %04X:%016llX (%.21Lg), decimals %d", bits.sign_exponent,
                static_cast<unsigned long long>(bits.significand), v, decimals);
  return text;
}

// FormatReal into a buffer of exactly kRealTextCapacity bytes on the heap, so
// that a write past it is caught.
std::string Format(Extended v, int decimals, const std::string& what) {
  const std::unique_ptr<char[]> out(new char[hillcast::kRealTextCapacity]);
  const std::size_t n = hillcast::FormatReal(v, decimals, out.get());
  FUZZ_CHECK(n <= hillcast::kRealTextCapacity, what + ": FormatReal returned length " + std::to_string(n));
  return std::string(out.get(), n);
}

Bits Canonical(Bits b) {
  const int biased = b.sign_exponent & 0x7fff;
  constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
  if (biased == 0) {
    b.significand &= ~kIntegerBit;
  } else {
    b.significand |= kIntegerBit;
  }
  return b;
}

void SelfTest() {
  struct Case {
    Extended v;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {0, 2, "0.00"},
      {-0.0L, 2, "-0.00"},
      {0.125L, 2, "0.13"},
      {-0.125L, 2, "-0.13"},
      {0.0625L, 2, "0.06"},
      {-0.001L, 2, "-0.00"},
      {0.999L, 2, "1.00"},
      {9.999L, 2, "10.00"},
      {1234.5L, 2, "1234.50"},
      {-2.0L / 3, 2, "-0.67"},
      {100, 2, "100.00"},
      {0x1p70L, 2, "1180591620717411300000.00"},
      {0x1p120L, 2, " 1.32922799578491587E+0036"},
      {-0x1p120L, 2, "-1.32922799578491587E+0036"},
      {0.5L, 0, "1"},
      {-0.4L, 0, "-0"},
      {2.5L, 0, "3"},
      {0xDE0B6B3A763FFFF8P-4L, 2, "1000000000000000000.00"},       // 999999999999999999.5: ties to even
      {0xDE0B6B3A763FFFE8P-4L, 2, "999999999999999998.00"},        // 999999999999999998.5
      {0xC097CE7BC90715B3P+56L, 2, " 1.00000000000000000E+0036"},  // just below 10^36
      {0xC097CE7BC90715B3P+55L, 2, "500000000000000000000000000000000000.00"},
      {1, 18, "1.000000000000000000"},
      {std::numeric_limits<Extended>::denorm_min(), 2, "0.00"},
      {std::numeric_limits<Extended>::max(), 2, " 1.18973149535723177E+4932"},
      {std::numeric_limits<Extended>::infinity(), 2, "inf"},
      {-std::numeric_limits<Extended>::infinity(), 2, "-inf"},
      {std::numeric_limits<Extended>::quiet_NaN(), 2, "nan"},
  };
  for (const Case& c : cases) {
    const std::string got = ReferenceText(c.v, c.decimals);
    FUZZ_CHECK(got == c.text, "reference gives " + Escaped(got) + " for " + Describe(c.v, c.decimals, BitsOf(c.v)) +
                                  ", expected " + Escaped(c.text));
  }
}

void CheckText(Extended v, int asked) {
  const std::string what = Describe(v, asked, BitsOf(v));
  const std::string got = Format(v, asked, what);
  const std::string want = ReferenceText(v, std::clamp(asked, 0, hillcast::kMaxDecimals));
  FUZZ_CHECK(got == want, what + ": FormatReal gives " + Escaped(got) + ", expected " + Escaped(want));
}

// Random bit patterns seldom land on a decimal tie, so the same bytes also
// give a value near a decimal one: the 64-bit integer of bytes 0..7 times
// 10^p (p from byte 8, -45..44), correctly rounded, then moved by -3..3 units
// in the last place (byte 9), negative when byte 9 has its top bit. Integers
// of 19 digits ending in 5 are exact ties of the 18-digit rounding; values
// such as 0.125 are exact ties of the decimals.
Extended NearDecimal(const std::uint8_t* bytes) {
  std::uint64_t n;
  std::memcpy(&n, bytes, 8);
  const int p = bytes[8] % 90 - 45;
  const int steps = (bytes[9] & 0x7f) % 7 - 3;
  char text[48];
  std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(n), p);
  Extended v = std::strtold(text, nullptr);
  for (int i = 0; i < std::abs(steps); ++i)
    v = std::nextafter(v, steps < 0 ? 0.0L : std::numeric_limits<Extended>::infinity());
  return (bytes[9] & 0x80) != 0 ? -v : v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SelfTest();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bytes[11] = {};
  std::memcpy(bytes, data, std::min(size, sizeof bytes));
  Bits raw{};
  std::memcpy(&raw.significand, bytes, 8);
  std::memcpy(&raw.sign_exponent, bytes + 8, 2);
  const int asked = bytes[10] % 25 - 3;

  const Extended raw_value = FromBits(raw);
  Format(raw_value, asked, Describe(raw_value, asked, raw));  // any pattern: no crash, no overflow

  CheckText(FromBits(Canonical(raw)), asked);
  CheckText(NearDecimal(bytes), asked);
  return 0;
}
