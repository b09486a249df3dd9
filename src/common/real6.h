// Real6: the six-byte real in which every stored quantity is held.
//
// Byte 0 is the exponent biased by 129 (0 means the value 0); bytes 1..5 hold a
// 39-bit fraction with an implicit leading 1, least significant byte first; the
// top bit of byte 5 is the sign. Arithmetic runs in x87 80-bit extended
// precision; a result is rounded to Real6 whenever it is stored.
//
// Two forms: the value form keeps a Real6 as the long double it widens to
// (exact, fast to compute with); the byte form is the six bytes in memory order.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

namespace hillcast {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "HILLCAST needs the 80-bit extended long double of x86");

using Real6Bytes = std::array<std::uint8_t, 6>;

namespace real6_detail {
inline constexpr int kExtendedBias = 16383;
inline constexpr int kMinExponent = -128;  // smallest Real6: 2^-128
inline constexpr int kMaxExponent = 126;   // largest Real6: 2^126 * (2 - 2^-39)
inline constexpr int kDroppedBits = 24;    // 64-bit significand -> 40 bits
}  // namespace real6_detail

// Rounds x to the nearest Real6 value, ties away from zero (the first dropped
// bit alone decides). A rounded magnitude below 2^-128 becomes +0 (a stored
// zero has no sign). Returns false, leaving *out alone, when the rounded
// magnitude is 2^127 or more or x is not a finite number: such a value has no
// Real6 form.
[[nodiscard]] inline bool RoundToReal6(Extended x, Extended* out) noexcept {
  using namespace real6_detail;
  std::uint64_t mant;
  std::uint16_t sign_exp;
  std::memcpy(&mant, &x, 8);
  std::memcpy(&sign_exp, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
  int biased = sign_exp & 0x7fff;
  if (biased == 0x7fff) return false;               // infinity or NaN
  if (biased < kExtendedBias + kMinExponent - 1) {  // zero, denormal, tiny
    *out = 0.0L;
    return true;
  }
  if ((mant >> 63) == 0) return false;  // unnormal encoding
  std::uint64_t rounded = mant + (std::uint64_t{1} << (kDroppedBits - 1));
  if (rounded < mant) {  // carried out of the top
    rounded = std::uint64_t{1} << 63;
    ++biased;
  }
  rounded &= ~((std::uint64_t{1} << kDroppedBits) - 1);
  const int exponent = biased - kExtendedBias;
  if (exponent < kMinExponent) {
    *out = 0.0L;
    return true;
  }
  if (exponent > kMaxExponent) return false;
  sign_exp = static_cast<std::uint16_t>((sign_exp & 0x8000) | biased);
  Extended result = 0.0L;
  std::memcpy(&result, &rounded, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&result) + 8, &sign_exp, 2);
  *out = result;
  return true;
}

// Thrown where a value that must be stored has no Real6 form.
class Real6Overflow : public std::range_error {
 public:
  Real6Overflow() : std::range_error("value too large for a six-byte real") {}
};

class Real6 {
 public:
  constexpr Real6() = default;  // zero

  // The Real6 nearest x, or nothing when x has no Real6 form.
  static std::optional<Real6> FromExtended(Extended x) noexcept {
    Extended r;
    if (!RoundToReal6(x, &r)) return std::nullopt;
    return Real6(r);
  }
  // As FromExtended, but throws Real6Overflow.
  static Real6 Store(Extended x) {
    Extended r;
    if (!RoundToReal6(x, &r)) throw Real6Overflow();
    return Real6(r);
  }
  static Real6 FromBytes(const Real6Bytes& bytes) noexcept;

  Real6Bytes Bytes() const noexcept;
  constexpr Extended value() const noexcept { return value_; }

  friend constexpr bool operator==(Real6 a, Real6 b) noexcept { return a.value_ == b.value_; }

 private:
  constexpr explicit Real6(Extended exact) : value_(exact) {}
  Extended value_ = 0.0L;
};

}  // namespace hillcast
