// The one screen of the tool: title panel, input panel with its eight fields,
// progress box.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "job/fields.h"

namespace hillcast {

// Where a field stands; its prompt is in the field table (FieldRules).
struct FieldPlace {
  std::uint8_t prompt_column;
  std::uint8_t row;
  std::uint8_t first_column;  // where typing starts; the stripe's first cell
  std::uint8_t last_column;   // the stripe's last cell
};

// In field order.
inline constexpr std::array<FieldPlace, kFieldCount> kFieldPlaces = {{
    {3, 10, 11, 78},   // f(x,z)=
    {3, 12, 11, 39},   // x1
    {41, 12, 50, 78},  // z1
    {3, 14, 11, 39},   // x2
    {41, 14, 50, 78},  // z2
    {3, 16, 11, 39},   // Xsteps
    {41, 16, 50, 78},  // Zsteps
    {3, 18, 11, 78},   // Name
}};
inline const FieldPlace& PlaceOf(Field field) {
  return kFieldPlaces[static_cast<std::size_t>(field)];
}

inline constexpr std::string_view kTitle = "HILLCAST 2.1";
inline constexpr std::string_view kCreditLine = "Surfaces y = f(x,z) for POV-Ray.";
static_assert(kCreditLine.size() == 32, "the credit line spans columns 23 to 54");

// The progress figure: right-aligned in three cells from column 10 of row 22.
inline constexpr int kProgressColumn = 10;
inline constexpr int kProgressRow = 22;

// The form's message line, inside the input panel.
inline constexpr int kMessageRow = 20;
inline constexpr int kMessageColumn = 3;
inline constexpr int kMessageLastColumn = 79;

// Draws the whole screen and leaves the colours at white on cyan.
void DrawForm(Console& console);

}  // namespace hillcast
