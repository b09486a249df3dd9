// A positive value rounded to 18 significant decimal digits.
#pragma once
#include <cstdint>

namespace hillcast {

inline constexpr std::uint64_t kTenTo17 = 100'000'000'000'000'000ULL;
inline constexpr std::uint64_t kTenTo18 = 1'000'000'000'000'000'000ULL;

// digits x 10^(exponent - 17), digits in [10^17, 10^18): the first digit
// stands at the decimal position 10^exponent.
struct Decimal18 {
  std::uint64_t digits;
  int exponent;
};

// The exact value mantissa x 2^binary_exponent (mantissa > 0) rounded to 18
// significant digits: with e its decimal exponent (10^e <= m < 10^(e+1)), the
// integer nearest m x 10^(17 - e), ties to even; 10^18 becomes 10^17 with e + 1.
// Exact for every extended value, normal or subnormal; uses big integers, so
// it is slow for large exponents.
Decimal18 RoundToDecimal18(std::uint64_t mantissa, int binary_exponent) noexcept;

// floor(log10(2^(n))) for |n| <= 20,000.
constexpr int FloorLog10OfPowerOfTwo(int n) noexcept {
  // 1292913986 / 2^32 is log10(2) to within 2e-11, close enough over this
  // range; the arithmetic shift floors negative products.
  return static_cast<int>((static_cast<std::int64_t>(n) * 1292913986) >> 32);
}

}  // namespace hillcast
