#pragma once
#include <cstdint>

namespace hillcast {

// Console colours numbered as in the PC text attribute. Backgrounds take 0..7;
// a foreground of 16 or more shows its low four bits blinking.
enum Colour : std::uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};
inline constexpr std::uint8_t kBlink = 128;  // 135 = blinking light grey

constexpr std::uint8_t ColourOf(int foreground) noexcept {
  return static_cast<std::uint8_t>(foreground & 0x0f);
}
constexpr bool IsBlinking(int foreground) noexcept { return foreground >= 16; }

}  // namespace hillcast
