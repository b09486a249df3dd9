// How much of a typed value a message repeats.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace hillcast {

inline constexpr std::size_t kEchoedCharacters = 40;

// `value` as a message repeats it: whole up to 40 characters, otherwise its
// first 40 followed by "...".
inline std::string EchoedText(std::string_view value) {
  if (value.size() <= kEchoedCharacters) return std::string(value);
  std::string cut(value.substr(0, kEchoedCharacters));
  cut += "...";
  return cut;
}

}  // namespace hillcast
