#include "formula/literal_pass.h"

#include <string>

#include "common/number_text.h"

namespace hillcast {
namespace {

bool IsLiteralChar(unsigned char c) { return (c >= '0' && c <= '9') || c == '.'; }

// The scan shared by the three passes: calls visit(start, end) for every
// literal, positions 1-based and inclusive, from left to right.
template <typename Visit>
void ForEachLiteral(const FormulaText& text, Visit visit) {
  int i = 1;
  while (i <= text.length()) {
    if (IsLiteralChar(text.At(i))) {
      const int start = i;
      while (i <= text.length() && IsLiteralChar(text.At(i))) ++i;
      visit(start, i - 1);
    }
    ++i;  // after a literal: the character that ended it
  }
}

// The value of one literal: its decimal text in extended precision, stored as
// Real6. A lone "." reads as 0, and so does a literal with two or more ".".
Extended ConvertLiteral(std::string_view digits, LiteralValues* values) {
  if (digits == ".") return 0.0L;
  const std::optional<Extended> parsed = ParseReal(digits);
  if (!parsed) {
    values->Unconverted = true;
    return 0.0L;
  }
  Extended stored = 0.0L;
  if (!RoundToReal6(*parsed, &stored)) {
    values->TooLarge = true;
    return 0.0L;
  }
  return stored;
}

}  // namespace

std::uint8_t CountLiterals(const FormulaText& text) {
  std::uint8_t count = 0;
  ForEachLiteral(text, [&](int, int) { ++count; });
  return count;
}

LiteralValues ConvertLiterals(const FormulaText& text) {
  LiteralValues values;
  ForEachLiteral(text, [&](int start, int end) {
    const std::string_view digits = text.view().substr(start - 1, end - start + 1);
    values.ConstantPool.push_back(ConvertLiteral(digits, &values));
  });
  return values;
}

std::vector<std::string> LiteralTexts(const FormulaText& text) {
  std::vector<std::string> texts;
  ForEachLiteral(text, [&](int start, int end) {
    texts.emplace_back(text.view().substr(start - 1, end - start + 1));
  });
  return texts;
}

FormulaText ReplaceLiterals(const FormulaText& text) {
  FormulaText result = text;
  int k = 0;
  ForEachLiteral(text, [&](int start, int end) {
    // Beyond the 23rd literal the letters run into the variable and bracket
    // codes; the byte simply wraps and the compile stays safe.
    result.Set(start, static_cast<unsigned char>('a' + k));
    for (int i = start + 1; i <= end; ++i) result.Set(i, ' ');
    ++k;
  });
  return result;
}

}  // namespace hillcast
