// Formulas outside the accepted syntax or its limits, with the column the
// refusal must point at and words its message must hold. The form and the
// batch tool refuse each of them the same way; the batch tool also meets the
// bytes that no keyboard key types into the form.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace hillcast::testing {

struct BadFormula {
  std::string label;    // for the failure message
  std::string formula;  // raw bytes
  int column;           // 1-based; one past the end when something is missing there
  std::string words;    // a piece of the message
};

inline std::string Repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// A test name made of the words of `label`: "sign after plus" is "SignAfterPlus".
inline std::string WordsAsName(std::string_view label) {
  std::string name;
  bool upper = true;
  for (const char ch : label) {
    const bool alnum =
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!alnum) {
      upper = true;
      continue;
    }
    name += upper && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    upper = false;
  }
  return name;
}

inline void PrintTo(const BadFormula& c, std::ostream* out) { *out << c.label; }

inline std::string BadFormulaName(const ::testing::TestParamInfo<BadFormula>& param) {
  return WordsAsName(param.param.label);
}

// Whether every byte can be typed at the form: printable ASCII.
inline bool Typeable(const std::string& formula) {
  for (const char ch : formula) {
    if (ch < ' ' || ch > '~') return false;
  }
  return true;
}

inline const std::vector<BadFormula>& BadFormulas() {
  static const std::vector<BadFormula> cases = {
      // Names outside the alphabet.
      {"unknown function", "exp(x)", 1, "unknown name \"exp\""},
      {"upper-case function", "SIN(x)", 1, "written in lower case"},
      {"lower-case e", "e^x", 1, "write e as E"},
      {"pi spelt out", "2*pi", 3, "write pi as P"},
      {"pool letter a", "a", 1, "unknown name \"a\""},
      {"pool letter w", "x+w", 3, "unknown name \"w\""},
      {"pool letters b and c", "2*b+c", 3, "unknown name \"b\""},
      // Function names without their "(".
      {"name before a blank and x", "sin x", 5, "\"sin\" must be followed directly by \"(\""},
      {"name at the end", "x+sin", 6, "\"sin\" must be followed directly by \"(\""},
      {"name glued to x", "sinx", 4, "\"sin\" must be followed directly by \"(\""},
      {"blank before opening", "sin (x)", 4, "no blank may stand between \"sin\" and \"(\""},
      {"blank inside a name", "s in(x)", 2, "no blank may stand inside a function name"},
      {"empty argument", "sin()", 5, "\"sin\" has an empty argument"},
      // Parentheses.
      {"unclosed", "(x", 1, "this \"(\" is never closed"},
      {"unclosed call", "sin(x", 4, "this \"(\" is never closed"},
      {"unclosed of two", "((x+1)", 1, "this \"(\" is never closed"},
      {"unclosed after an operator", "2*(x+1", 3, "this \"(\" is never closed"},
      {"closing nothing", "x)", 2, "this \")\" has no matching \"(\""},
      {"misordered", ")x(", 1, "this \")\" has no matching \"(\""},
      {"one closing too many", "sqrt(x))", 8, "this \")\" has no matching \"(\""},
      {"empty pair", "()", 1, "empty parentheses"},
      {"lone operand", "(x)", 1, "parentheses around a lone operand"},
      {"lone operand twice", "((x))", 2, "parentheses around a lone operand"},
      {"lone operand in a call", "sin((x))", 5, "parentheses around a lone operand"},
      {"lone exponent", "x^(2)", 3, "parentheses around a lone operand"},
      // Operators without their operands.
      {"operator at the end", "x+", 3, "\"+\" has no operand after it"},
      {"operator before closing", "(x+)", 4, "\"+\" has no operand after it"},
      {"operator at the start", "*x", 1, "\"*\" has no operand in front of it"},
      {"two operators", "x+*y", 3, "an operand is missing between \"+\" and \"*\""},
      {"doubled power", "x^^2", 3, "an operand is missing between \"^\" and \"^\""},
      // Signs where the syntax has none.
      {"sign after times", "x*-y", 3, "a sign cannot follow \"*\""},
      {"sign after power", "x^-2", 3, "a sign cannot follow \"^\""},
      {"sign after plus", "x+-y", 3, "a sign cannot follow \"+\""},
      {"double minus", "--x", 2, "a sign cannot follow \"-\""},
      {"plus sign", "+x", 1, "\"+\" cannot stand as a sign"},
      // Implicit multiplication.
      {"number and x", "2x", 2, "an operator is missing before \"x\""},
      {"number and call", "2sin(x)", 2, "an operator is missing before \"sin\""},
      {"x and a group", "x(y+1)", 2, "an operator is missing before \"(\""},
      {"two groups", "(x+1)(x-1)", 6, "an operator is missing before \"(\""},
      {"two calls", "sin(x)cos(z)", 7, "an operator is missing before \"cos\""},
      {"x and y", "x y", 3, "an operator is missing before \"y\""},
      {"three letters", "xyz", 2, "an operator is missing before \"y\""},
      {"blank inside a number", "1 2", 3, "a blank cannot stand inside a number"},
      // Numbers.
      {"two decimal points", "1.2.3", 4, "more than one decimal point"},
      {"two points in a row", "1..2", 3, "more than one decimal point"},
      {"exponent part", "1e5", 2, "a number cannot have an exponent"},
      {"exponent after a point", "5.e3", 3, "a number cannot have an exponent"},
      {"1 and 39 zeros", "1" + Repeated("0", 39), 1, "this number is too large"},
      {"1 and 39 zeros after x*", "x*1" + Repeated("0", 39), 3, "this number is too large"},
      {"126 digits", Repeated("1", 126), 1, "this number is too large"},
      {"24 numbers", Repeated("1+", 23) + "1", 47, "too many numbers"},
      {"24 numbers at the limit of length", Repeated("1.25+", 24).substr(0, 119), 116,
       "too many numbers"},
      // Empty.
      {"blanks only", "   ", 1, "the formula is empty"},
      {"126 blanks", Repeated(" ", 126), 1, "the formula is empty"},
      // Characters outside the alphabet that a key can type.
      {"hash", "x#2", 2, "\"#\" is not allowed in a formula"},
      {"square brackets", "[x]", 1, "group with ( and )"},
      {"braces", "{x}", 1, "group with ( and )"},
      {"angle bracket", "<x>", 1, "\"<\" is not allowed in a formula"},
      {"comma", "1,5", 2, "write decimals with \".\""},
      {"at sign", "x+@", 3, "\"@\" is not allowed in a formula"},
      // Long runs within 126 characters.
      {"126 opening parentheses", Repeated("(", 126), 127, "an operand is missing here"},
      {"126 minus signs", Repeated("-", 126), 2, "a sign cannot follow \"-\""},
      {"126 closing parentheses", Repeated(")", 126), 1, "this \")\" has no matching \"(\""},
      {"62 deep, one left open", Repeated("(", 62) + "x+1" + Repeated(")", 61), 1,
       "this \"(\" is never closed"},
      {"deep nesting, lone operand inside", Repeated("(", 30) + "(x)" + Repeated("+x)", 30), 31,
       "parentheses around a lone operand"},
      {"deep calls, last one empty", Repeated("sin(", 25) + Repeated(")", 25), 101,
       "\"sin\" has an empty argument"},
      // Bytes that no key types into the form.
      {"tab", "x\tz", 2, "a tab is not allowed; use blanks"},
      {"escape sequence", "x+\x1b[Az", 3, "control character (code 27)"},
      {"bell", "x\x07", 2, "control character (code 7)"},
      {"line feed", "x\n+z", 2, "control character (code 10)"},
      {"carriage return", "x+z\r", 4, "control character (code 13)"},
      {"delete", "x\x7f", 2, "control character (code 127)"},
      {"UTF-8 e acute", "x+z\xc3\xa9", 4, "character code 195"},
      {"UTF-8 euro sign", "\xe2\x82\xac", 1, "character code 226"},
      {"byte 255", "\xff", 1, "character code 255"},
      {"byte 128", "x*\x80", 3, "character code 128"},
      {"the compiler's own sqrt codes", "x*\xc9x\xbb", 3, "character code 201"},
      {"the compiler's own ln codes", "x*\xaex\xaf", 3, "character code 174"},
      {"126 bytes above 127", Repeated("\xe9", 126), 1, "character code 233"},
  };
  return cases;
}

// Formulas at the edges of the limits that must still be accepted.
inline const std::vector<std::string>& EdgeFormulas() {
  static const std::vector<std::string> cases = {
      Repeated("(", 61) + "x+1" + Repeated(")", 61),      // 125 characters
      Repeated("(", 30) + "x" + Repeated("+x)", 30),      // 121
      Repeated("sin(", 24) + "x" + Repeated(")", 24),     // 121
      "x" + Repeated("^x", 62),                           // 125
      Repeated("1+", 22) + "1",                           // 23 numbers
      "1" + Repeated("0", 38),                            // 1e38
      "-" + Repeated(" ", 60) + "x" + Repeated(" ", 60),  // blanks at both ends
      Repeated("x+", 62) + "x ",                          // 126
  };
  return cases;
}

}  // namespace hillcast::testing
