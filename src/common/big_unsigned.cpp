/*
 * Multiplies, shifts, subtracts and compares big unsigned numbers in place, in a fixed array of
 * 32-bit limbs. Whatever changes the limbs finishes with Trim, so the top limb in use is non-zero
 * and zero has size_ 0; Compare depends on that. Results must fit in kLimbs, a precondition the
 * asserts state.
 */
#include "common/big_unsigned.h"

#include <cassert>

namespace hillcast {

BigUnsigned::BigUnsigned(std::uint64_t value) noexcept {
  limbs_[0] = static_cast<std::uint32_t>(value);
  limbs_[1] = static_cast<std::uint32_t>(value >> 32);
  size_ = 2;
  Trim();
}

void BigUnsigned::Trim() noexcept {
  while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
}

void BigUnsigned::MultiplyBy(std::uint32_t factor) noexcept {
  std::uint64_t carry = 0;
  for (int i = 0; i < size_; ++i) {
    // Cannot overflow: (2^32 - 1)^2 + (2^32 - 1) is below 2^64.
    const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
    limbs_[i] = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) {
    assert(size_ < kLimbs);
    limbs_[size_++] = static_cast<std::uint32_t>(carry);
  }
  Trim();
}

void BigUnsigned::MultiplyByPowerOfFive(int n) noexcept {
  constexpr std::uint32_t kFiveToThe13 = 1220703125;  // largest power of 5 in 32 bits
  // For n = 30: twice 5^13, then rest = 5^4 = 625.
  for (; n >= 13; n -= 13) MultiplyBy(kFiveToThe13);
  std::uint32_t rest = 1;
  for (; n > 0; --n) rest *= 5;
  if (rest != 1) MultiplyBy(rest);
}

void BigUnsigned::ShiftLeft(int bits) noexcept {
  if (size_ == 0 || bits <= 0) return;
  const int limb_shift = bits / 32;
  const int bit_shift = bits % 32;
  assert(size_ + limb_shift + 1 <= kLimbs);
  limbs_[size_ + limb_shift] = 0;
  // Top down, so no limb is overwritten before it is read; the bits shifted out join the limb
  // above.
  for (int i = size_ - 1; i >= 0; --i) {
    const std::uint64_t wide = std::uint64_t{limbs_[i]} << bit_shift;
    limbs_[i + limb_shift + 1] |= static_cast<std::uint32_t>(wide >> 32);
    limbs_[i + limb_shift] = static_cast<std::uint32_t>(wide);
  }
  for (int i = 0; i < limb_shift; ++i) limbs_[i] = 0;
  size_ += limb_shift + 1;
  Trim();
}

void BigUnsigned::ShiftRightOne() noexcept {
  for (int i = 0; i < size_; ++i) {
    // Limb i + 1 is still unshifted here, so its lowest bit moves down.
    const std::uint32_t high = i + 1 < size_ ? limbs_[i + 1] : 0;
    limbs_[i] = (limbs_[i] >> 1) | (high << 31);
  }
  Trim();
}

void BigUnsigned::Subtract(const BigUnsigned& other) noexcept {
  assert(Compare(*this, other) >= 0);
  std::uint64_t borrow = 0;
  for (int i = 0; i < size_; ++i) {
    // In 64 bits, as a full limb plus the borrow reaches 2^32.
    const std::uint64_t subtrahend = (i < other.size_ ? other.limbs_[i] : 0) + borrow;
    borrow = limbs_[i] < subtrahend ? 1 : 0;
    limbs_[i] = static_cast<std::uint32_t>(limbs_[i] - subtrahend);
  }
  Trim();
}

int Compare(const BigUnsigned& a, const BigUnsigned& b) noexcept {
  // Without leading zero limbs, the longer number is the larger.
  if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
  for (int i = a.size_ - 1; i >= 0; --i) {
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace hillcast
