// The decimal text of a count or an index, as the mesh formats write them:
// digits only, no sign, no padding.
#pragma once
#include <charconv>
#include <cstddef>
#include <cstdint>

namespace hillcast {

// Writes the digits of v at out (at most 20) and returns how many. The
// library's conversion, two digits a step: OBJ's workers write twelve
// indices a cell, and a digit at a time was a tenth of their time.
inline std::size_t FormatCount(std::uint64_t v, char* out) noexcept {
  return static_cast<std::size_t>(std::to_chars(out, out + 20, v).ptr - out);
}

}  // namespace hillcast
