// Text-to-number conversion with the input form's syntax.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/real6.h"

namespace hillcast {

// Real: leading blanks, optional "+"/"-", digits with an optional "." and
// digits (either side may be empty, but not both), optional exponent "E"/"e"
// with optional sign and at least one digit, and nothing after. Correctly
// rounded to extended precision, whatever the process locale. Overflow of the
// extended range is unreadable; a magnitude below it reads as the nearest
// subnormal or zero.
std::optional<Extended> ParseReal(std::string_view text);
// Whether the text has the real syntax above, whatever its magnitude: a text
// that ParseReal cannot read but that has it is beyond the extended range.
bool HasRealSyntax(std::string_view text);

// Integer: leading blanks, optional "+"/"-", then decimal digits or "$" and
// hexadecimal digits, and nothing after. The signed value must fit 32 bits.
std::optional<std::int32_t> ParseInteger(std::string_view text);
// Whether the text has the integer syntax above, whatever its magnitude.
bool HasIntegerSyntax(std::string_view text);

// The low 16 bits of a value as a signed 16-bit integer (70000 -> 4464).
constexpr std::int16_t Low16(std::int32_t v) noexcept {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xffffu));
}

}  // namespace hillcast
