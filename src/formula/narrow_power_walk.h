// The products of a power inside one binade where its runs of equal steps
// are a few steps wide, in 64-bit integers.
#pragma once
#include <cstdint>

namespace hillcast::power_walk {

inline constexpr std::uint64_t kHalfSpan = std::uint64_t{1} << 39;     // the least significand
inline constexpr std::uint64_t kSpan = std::uint64_t{1} << 40;         // one past the greatest
inline constexpr std::uint64_t kNarrowBelow = std::uint64_t{1} << 24;  // D for which m D < 2^64

// n products from u for a base 1 + D 2^-39 (rising, u = m) or 1 - D 2^-40
// (falling, u = 2^40 - m), D < kNarrowBelow, every one of them starting
// inside the binade. Returns the u reached.
std::uint64_t NarrowProducts(bool rising, std::uint64_t D, std::uint64_t u,
                             std::uint64_t n) noexcept;

}  // namespace hillcast::power_walk
