// A fixed-capacity unsigned big integer, just enough for exact decimal
// conversion of any extended value (about 11,600 bits at the extremes).
#pragma once
#include <array>
#include <cstdint>

namespace hillcast {

class BigUnsigned {
 public:
  static constexpr int kLimbs = 400;  // 12,800 bits

  explicit BigUnsigned(std::uint64_t value = 0) noexcept;

  void MultiplyBy(std::uint32_t factor) noexcept;
  void MultiplyByPowerOfFive(int n) noexcept;
  void ShiftLeft(int bits) noexcept;
  void ShiftRightOne() noexcept;
  // Requires *this >= other.
  void Subtract(const BigUnsigned& other) noexcept;

  friend int Compare(const BigUnsigned& a, const BigUnsigned& b) noexcept;

 private:
  void Trim() noexcept;

  std::array<std::uint32_t, kLimbs> limbs_{};  // least significant first
  int size_ = 0;                               // limbs in use, top one non-zero
};

}  // namespace hillcast
