// Second rewriting pass: every function call "name(argument)" becomes blanks,
// the function's open code, the argument and its close code; then the blanks
// are dropped.
#pragma once
#include <cstdint>
#include <string_view>

#include "formula/literal_pass.h"

namespace hillcast {

// The text with every call rewritten; the length does not change.
FormulaText ReplaceFunctionNames(const FormulaText& text);

// The text without its blanks.
FormulaText RemoveBlanks(const FormulaText& text);

// True when the characters from p on equal those of name; never true where
// the name would run past the end of the text.
bool MatchNameAt(const FormulaText& text, std::string_view name, int p);

// From start on, counts opening bytes up and closing bytes down and returns
// the position where the count is back at 0: the partner of an opening byte at
// start, or start itself when that byte is neither. When the text ends first,
// the result is length + 1, one past the end (the partner is missing).
int FindMatching(const FormulaText& text, std::uint8_t opening, std::uint8_t closing, int start);

// The text with the n characters from p on set to blanks.
FormulaText BlankOut(const FormulaText& text, int p, int n);

}  // namespace hillcast
