// Frames and stripes on the text screen.
#pragma once
#include <cstdint>

#include "console/console.h"

namespace hillcast {

// Frame characters by their code-page-437 codes.
enum FrameChar : std::uint8_t {
  kTopLeft = 201,
  kTopRight = 187,
  kBottomLeft = 200,
  kBottomRight = 188,
  kHorizontal = 205,
  kVertical = 186,
};

// A double-line frame in the current colours; the inside is not touched.
// Reversed corners are put in order first.
void DrawBox(Console& console, std::uint8_t left, std::uint8_t top, std::uint8_t right,
             std::uint8_t bottom);

// One blank in the current colours in each cell of `row` from `first` to
// `last`; nothing when first > last.
void ClearField(Console& console, std::uint8_t first, std::uint8_t row, std::uint8_t last);

}  // namespace hillcast
