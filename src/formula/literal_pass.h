// First rewriting pass: numeric literals are counted, converted into the
// constant pool and replaced in the text by one letter each ("a" + index).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/counted_string.h"
#include "common/real6.h"

namespace hillcast {

// A formula text as the compiler handles it: at most 255 bytes, the most a
// counted string holds; longer text is cut.
inline constexpr std::size_t kFormulaTextCapacity = CountedString::kMostCapacity;
using FormulaText = CountedString;

inline FormulaText MakeFormulaText(std::string_view text) {
  return FormulaText(kFormulaTextCapacity, text);
}

// The number of literals, each a maximal run of digits and ".".
std::uint8_t CountLiterals(const FormulaText& text);

struct LiteralValues {
  std::vector<Extended> ConstantPool;  // Real6 values, one per literal
  bool Unconverted = false;            // some literal held two or more "."
  bool TooLarge = false;               // some literal has no Real6 form
};

// Converts literal k into entry k of the pool. A literal that does not convert
// becomes 0; one too large for Real6 becomes 0 and sets TooLarge.
LiteralValues ConvertLiterals(const FormulaText& text);

// The literals as typed, from left to right: literal k is the text behind
// pool letter "a" + k.
std::vector<std::string> LiteralTexts(const FormulaText& text);

// The text with the first character of literal k replaced by "a" + k and its
// further characters by blanks; the length is unchanged.
FormulaText ReplaceLiterals(const FormulaText& text);

}  // namespace hillcast
