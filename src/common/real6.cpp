/*
 * Converts a Real6 to and from its six bytes by moving bit fields of the x87 encoding, without
 * arithmetic or rounding, so the value survives exactly.
 */
#include "common/real6.h"

namespace hillcast {

using namespace real6_detail;

Real6 Real6::FromBytes(const Real6Bytes& b) noexcept {
  // Bytes 1..5 are ignored here, so Bytes() returns such a zero as six zero bytes.
  if (b[0] == 0) return Real6();
  std::uint64_t fraction = 0;
  for (int i = 5; i >= 1; --i) fraction = (fraction << 8) | b[i];
  const bool negative = (fraction >> 39) & 1;
  fraction &= (std::uint64_t{1} << 39) - 1;
  // x87 stores the leading 1 explicitly, at bit 63.
  const std::uint64_t mant = (std::uint64_t{1} << 63) | (fraction << kDroppedBits);
  const auto sign_exp =
      static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (b[0] - 129 + kExtendedBias));
  Extended v = 0.0L;
  std::memcpy(&v, &mant, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &sign_exp, 2);
  return Real6(v);
}

Real6Bytes Real6::Bytes() const noexcept {
  Real6Bytes b{};
  if (value_ == 0.0L) return b;
  std::uint64_t mant;
  std::uint16_t sign_exp;
  std::memcpy(&mant, &value_, 8);
  std::memcpy(&sign_exp, reinterpret_cast<const unsigned char*>(&value_) + 8, 2);
  const int exponent = (sign_exp & 0x7fff) - kExtendedBias;
  // Exponents -128..126 give 1..255, never the 0 reserved for zero.
  b[0] = static_cast<std::uint8_t>(exponent + 129);
  std::uint64_t low40 = (mant >> kDroppedBits) & ((std::uint64_t{1} << 39) - 1);
  // The sign takes the masked-off leading 1's place: -1.5 gives 129, 0, 0, 0, 0, 192.
  if (sign_exp & 0x8000) low40 |= std::uint64_t{1} << 39;
  for (int i = 1; i <= 5; ++i) {
    b[i] = static_cast<std::uint8_t>(low40 & 0xff);
    low40 >>= 8;
  }
  return b;
}

}  // namespace hillcast
