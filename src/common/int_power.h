#pragma once
#include <cstdint>

namespace hillcast {

// base multiplied by itself n - 1 times in 16-bit unsigned arithmetic (results
// wrap modulo 2^16); n = 0 gives 1. Sizes and addresses the tree array.
constexpr std::uint16_t IntPower(std::uint16_t base, std::uint8_t n) noexcept {
  if (n == 0) return 1;
  std::uint16_t acc = base;
  for (int i = 1; i < n; ++i) acc = static_cast<std::uint16_t>(acc * base);
  return acc;
}

}  // namespace hillcast
