/*
 * Draws frames and blank stripes cell by cell, moving the console's cursor as it goes.
 */
#include "console/frames.h"

#include <utility>

namespace hillcast {
namespace {

void PutAt(Console& console, int column, int row, std::uint8_t ch) {
  console.MoveTo(column, row);
  console.WriteChar(ch);
}

}  // namespace

void DrawBox(Console& console, std::uint8_t left, std::uint8_t top, std::uint8_t right,
             std::uint8_t bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  PutAt(console, left, top, kTopLeft);
  PutAt(console, left, bottom, kBottomLeft);
  PutAt(console, right, top, kTopRight);
  PutAt(console, right, bottom, kBottomRight);
  for (const int row : {int{top}, int{bottom}}) {
    // Runs strictly between the corners so they are not overwritten: a box from 1 to 80 fills
    // columns 2 to 79.
    for (int column = left + 1; column < right; ++column) PutAt(console, column, row, kHorizontal);
  }
  for (const int column : {int{left}, int{right}}) {
    for (int row = top + 1; row < bottom; ++row) PutAt(console, column, row, kVertical);
  }
}

void ClearField(Console& console, std::uint8_t first, std::uint8_t row, std::uint8_t last) {
  if (first > last) return;
  console.MoveTo(first, row);
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never get past a
  // last column of 255.
  for (int column = first; column <= last; ++column) console.WriteChar(' ');
}

}  // namespace hillcast
