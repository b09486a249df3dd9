// The decimal text of a count or an index, as the mesh formats write them:
// digits only, no sign, no padding.
#pragma once
#include <cstddef>
#include <cstdint>

namespace hillcast {

// Writes the digits of v at out (at most 20) and returns how many.
inline std::size_t FormatCount(std::uint64_t v, char* out) noexcept {
  char digits[20];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (std::size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

}  // namespace hillcast
