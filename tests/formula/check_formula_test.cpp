/*
 * Pins down what CheckFormula accepts and how it reports a refusal: no value for a good formula,
 * otherwise a problem with a message, a 1-based column and a hint that may be empty. Most refusals
 * are tables run through ExpectRefusals, which compares the exact message and column, so rewording
 * a message or moving the reported position breaks tests here. The last tests cover rounding at
 * the largest number, the choice among several problems, and arbitrary bytes.
 */
#include "formula/check_formula.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hillcast {
namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// "1+2+...+n": n numbers.
std::string SumOfNumbers(int n) {
  // Numbers are taken modulo 10, so each is one digit and n of them fill 2n - 1 characters: 23
  // numbers take 45, and the 24th would stand at column 47.
  std::string out = "1";
  for (int i = 2; i <= n; ++i) {
    out += '+';
    out += std::to_string(i % 10);
  }
  return out;
}

TEST(CheckFormulaTest, AcceptsFormulasInsideTheSyntax) {
  // Several entries sit exactly on a limit: 23 numbers, and 1 + 2 * 127 = 255 characters. Others
  // fix lenient readings, such as a lone "." or leading zeros counting as a number. Parentheses
  // may be doubled as long as the innermost pair holds an operator, a sign or a call.
  const std::vector<std::string> accepted = {
      "2*sin(x)+z^2", "1.5*cos(x/2)+E^(-z)", "x", "y", "P*x", "E", "0*x", "12", "1.5", ".5", "5.",
      ".", "007",
      // unary minus where it may stand, blanks around it included
      "-x", " - x", "-x^2", "-x-y", "-x+y", "sin(-x)", "sin( -x)", "E^(-z)", "( -x)", "(-x)",
      "-(-x)", "-(x+1)*2", "-sin(x)", "((-x))", "-(x+1)^2",
      // functions, nesting, redundant parentheses around operators and calls
      "sin(x)^2", "(x+1)", "((x+1))", "(sin(x))", "((sin(x)))", "sin((x+1))", "cos(sin(x))",
      "sqrt(sqrt(x))", "sqrt(1-x^2-z^2)", "tan(x)/cos(z)", "ln(x)", "sin(x)*sin(z)",
      "sin(cos(tan(sqrt(ln(x)))))", "x^2.5", "x-y+z", "x/y*z", "2^x/3",
      // blanks between tokens
      " 2 * x ", "sin( x )", "x + y", "   x   ",
      // limits
      SumOfNumbers(23), std::string("1").append(38, '0'), std::string("0.").append(60, '0') + '1',
      std::string("x") + Repeat("+x", 63), std::string("x") + Repeat("+x", 127),  // 126, 255 chars
  };
  for (const std::string& formula : accepted) {
    const auto problem = CheckFormula(formula);
    // The streamed text is evaluated only when the check fails, so `problem` is dereferenced only
    // when it holds a value.
    EXPECT_FALSE(problem.has_value()) << "\"" << formula << "\" refused: " << problem->message
                                      << " at column " << problem->column;
  }
}

struct Refusal {
  std::string formula;
  int column;
  std::string message;
};

void ExpectRefusals(const std::vector<Refusal>& cases) {
  for (const Refusal& c : cases) {
    const auto problem = CheckFormula(c.formula);
    // An accepted formula is recorded as a failure and skipped, since there is no problem to read;
    // the remaining cases still run.
    if (!problem) {
      ADD_FAILURE() << "\"" << c.formula << "\" accepted";
      continue;
    }
    EXPECT_EQ(problem->message, c.message) << "\"" << c.formula << "\"";
    EXPECT_EQ(problem->column, c.column) << "\"" << c.formula << "\"";
  }
}

TEST(CheckFormulaTest, RefusesCharactersAndNamesOutsideTheAlphabet) {
  // A bad name is reported at its first letter, so "2*SIN(x)" gives column 3. The string with a
  // zero byte is built with an explicit length, as it would otherwise end at that byte. Bytes
  // above 127 must be read as unsigned: 0xC9 is reported as 201, not as a negative number.
  ExpectRefusals({
      {"exp(x)", 1, "unknown name \"exp\""},
      {"2*SIN(x)", 3, "unknown name \"SIN\"; function names are written in lower case"},
      {"Sin(x)", 1, "unknown name \"Sin\"; function names are written in lower case"},
      {"e^x", 1, "unknown name \"e\"; write e as E"},
      {"2*pi", 3, "unknown name \"pi\"; write pi as P"},
      {"a+x", 1, "unknown name \"a\""},
      {"x+w", 3, "unknown name \"w\""},
      {"sinh(x)", 1, "unknown name \"sinh\""},
      {"x#2", 2, "\"#\" is not allowed in a formula"},
      {"[x]", 1, "\"[\" is not allowed; group with ( and )"},
      {"1,5*x", 2, "\",\" is not allowed; write decimals with \".\""},
      {"x+\ty", 3, "a tab is not allowed; use blanks"},
      {std::string("x+\x07"), 3, "control character (code 7) is not allowed"},
      {std::string("x\0y", 3), 2, "control character (code 0) is not allowed"},
      {"x*\xC9x\xBB", 3, "character code 201 is not allowed"},
      {"x+\x7F", 3, "control character (code 127) is not allowed"},
  });
}

// An unknown name that is a common function keeps its message (the form
// shows it) and carries a hint naming the functions there are.
TEST(CheckFormulaTest, HintsAtTheFunctionsForACommonFunctionName) {
  // The hint depends on the whole name: "exp" has one, "xexp" and "foo" have none. "EXP" gets the
  // same hint as "exp", whereas "SIN" has its advice in the message already and leaves the hint
  // empty.
  const std::string list = "the functions are sin, cos, tan, sqrt and ln";
  const struct {
    std::string formula;
    std::string message;
    std::string hint;
  } cases[] = {
      {"exp(x)", "unknown name \"exp\"",
       list + "; there is no exp, as E^x uses only the whole part of x"},
      {"2*EXP(x)", "unknown name \"EXP\"",
       list + "; there is no exp, as E^x uses only the whole part of x"},
      {"abs(x)", "unknown name \"abs\"", list + "; for abs(x) write sqrt(x*x)"},
      {"log(x)", "unknown name \"log\"",
       list + "; ln is the natural logarithm, ln(x)/ln(10) the common one"},
      {"pow(x)", "unknown name \"pow\"",
       list + "; for pow(a,b) write a^b, which uses only the whole part of b"},
      {"sinh(x)", "unknown name \"sinh\"", list},
      {"x*atan(z)", "unknown name \"atan\"", list},
      {"foo(x)", "unknown name \"foo\"", ""},
      {"xexp(x)", "unknown name \"xexp\"", ""},
      {"SIN(x)", "unknown name \"SIN\"; function names are written in lower case", ""},
      {"pi", "unknown name \"pi\"; write pi as P", ""},
  };
  for (const auto& c : cases) {
    const auto problem = CheckFormula(c.formula);
    // Stops the test here, because the next lines dereference `problem`.
    ASSERT_TRUE(problem) << c.formula;
    EXPECT_EQ(problem->message, c.message) << c.formula;
    EXPECT_EQ(problem->hint, c.hint) << c.formula;
  }
  // A problem that is not about a name carries an empty hint.
  EXPECT_EQ(CheckFormula("x+")->hint, "");
}

TEST(CheckFormulaTest, RefusesFunctionNamesNotDirectlyFollowedByParenthesis) {
  // The column shows where "(" was expected or what stands in its way. In "sin x" that is the x at
  // 5, past the blank, but in "sin (x)" the blank itself at 4 is the fault. "x*sin" ends too
  // early, so the column is 6, one past the text. For "sin()" it is the closing parenthesis.
  ExpectRefusals({
      {"sin x", 5, "\"sin\" must be followed directly by \"(\""},
      {"sinx", 4, "\"sin\" must be followed directly by \"(\""},
      {"sin (x)", 4, "no blank may stand between \"sin\" and \"(\""},
      {"x+sqrt  (x)", 7, "no blank may stand between \"sqrt\" and \"(\""},
      {"x*sin", 6, "\"sin\" must be followed directly by \"(\""},
      {"ln2", 3, "\"ln\" must be followed directly by \"(\""},
      {"s in(x)", 2, "no blank may stand inside a function name"},
      {"sq rt(x)", 3, "no blank may stand inside a function name"},
      {"sin()", 5, "\"sin\" has an empty argument"},
  });
}

TEST(CheckFormulaTest, RefusesUnbalancedParentheses) {
  // An unclosed "(" is reported where it opens. In "((x+1)" the inner pair is complete, so the
  // outer one at column 1 is named. Empty parentheses are also reported at the "(", unlike the
  // empty argument of a function.
  ExpectRefusals({
      {"(x", 1, "this \"(\" is never closed"},
      {"sin(x", 4, "this \"(\" is never closed"},
      {"((x+1)", 1, "this \"(\" is never closed"},
      {"x)", 2, "this \")\" has no matching \"(\""},
      {")x(", 1, "this \")\" has no matching \"(\""},
      {"(x+1))", 6, "this \")\" has no matching \"(\""},
      {"()", 1, "empty parentheses"},
      {"x*( )", 3, "empty parentheses"},
  });
}

TEST(CheckFormulaTest, RefusesOperatorsWithoutOperandsAndMisplacedSigns) {
  // A missing operand is reported where it should have begun: column 3 for "x+", 5 for "x+  "
  // after the blanks, and the ")" at 4 in "(x-)". A minus is a sign only at the start or right
  // after "(", and a plus is not accepted as one. "*" cannot be a sign at all, so "x+*y" reports a
  // missing operand instead.
  ExpectRefusals({
      {"x+", 3, "\"+\" has no operand after it"},
      {"x+  ", 5, "\"+\" has no operand after it"},
      {"-", 2, "\"-\" has no operand after it"},
      {"(x-)", 4, "\"-\" has no operand after it"},
      {"(-)", 3, "\"-\" has no operand after it"},
      {"*x", 1, "\"*\" has no operand in front of it"},
      {"(^x)", 2, "\"^\" has no operand in front of it"},
      {"x+*y", 3, "an operand is missing between \"+\" and \"*\""},
      {"x*-y", 3, "a sign cannot follow \"*\"; put the signed operand in parentheses"},
      {"x^-2", 3, "a sign cannot follow \"^\"; put the signed operand in parentheses"},
      {"x+-y", 3, "a sign cannot follow \"+\"; put the signed operand in parentheses"},
      {"x - -y", 5, "a sign cannot follow \"-\"; put the signed operand in parentheses"},
      {"--x", 2, "a sign cannot follow \"-\"; put the signed operand in parentheses"},
      {"+x", 1, "\"+\" cannot stand as a sign"},
      {"sin(+x)", 5, "\"+\" cannot stand as a sign"},
  });
}

TEST(CheckFormulaTest, RefusesOperandsSideBySide) {
  // Multiplication is never implied, and neighbouring letters are separate operands, so "xz" fails
  // at z. E directly after a number is taken as an attempted exponent, not as the constant:
  // "2.5E-3" gets that message at column 4, while "PE" is only missing an operator.
  ExpectRefusals({
      {"2x", 2, "an operator is missing before \"x\""},
      {"2sin(x)", 2, "an operator is missing before \"sin\""},
      {"x(y+1)", 2, "an operator is missing before \"(\""},
      {"(x+1)(x-1)", 6, "an operator is missing before \"(\""},
      {"x y", 3, "an operator is missing before \"y\""},
      {"xz", 2, "an operator is missing before \"z\""},
      {"PE", 2, "an operator is missing before \"E\""},
      {"sin(x)cos(x)", 7, "an operator is missing before \"cos\""},
      {"2 3", 3, "a blank cannot stand inside a number (or an operator is missing)"},
      {"1. 5", 4, "a blank cannot stand inside a number (or an operator is missing)"},
      {"1e5", 2, "a number cannot have an exponent; write it as *10^n"},
      {"2.5E-3", 4, "a number cannot have an exponent; write it as *10^n"},
  });
}

TEST(CheckFormulaTest, RefusesParenthesesAroundALoneOperand) {
  // The pair that directly encloses the operand is reported, hence column 2 for "((x))". The
  // parentheses of a call do not count, so "sin(x)" is fine while "sin((x))" fails at the inner
  // pair, column 5.
  ExpectRefusals({
      {"(x)", 1, "parentheses around a lone operand; remove them"},
      {"((x))", 2, "parentheses around a lone operand; remove them"},
      {"sin((x))", 5, "parentheses around a lone operand; remove them"},
      {"-(x)", 2, "parentheses around a lone operand; remove them"},
      {"x^(2)", 3, "parentheses around a lone operand; remove them"},
      {"( 1.5 )*x", 1, "parentheses around a lone operand; remove them"},
  });
}

TEST(CheckFormulaTest, RefusesTextBeyondTheLimits) {
  // The number limit is reported at the first number too many: the 24th starts at column 2 * 24 -
  // 1 = 47. An oversized number is reported at its first digit, and a second decimal point at that
  // point. In the last case the formula fills 255 characters and a single trailing blank makes
  // 256, so blanks count towards the length.
  ExpectRefusals({
      {"", 1, "the formula is empty"},
      {"     ", 1, "the formula is empty"},
      {"1.2.3", 4, "a number has more than one decimal point"},
      {"x*..", 4, "a number has more than one decimal point"},
      {SumOfNumbers(24), 47, "too many numbers: a formula may hold at most 23"},
      {std::string("x+1").append(39, '0'), 3,
       "this number is too large (the limit is about 1.7e38)"},
      {std::string(126, '9'), 1, "this number is too large (the limit is about 1.7e38)"},
      {std::string("x") + Repeat("+x", 127) + ' ', 256,
       "the formula is longer than 255 characters"},
  });
}

TEST(CheckFormulaTest, LargestNumbersFollowTheStoredRounding) {
  // The largest stored value is 2^127 - 2^87. A number is read in extended precision and then
  // rounded: 2^127 - 2^86 - 2^63 stays below the halfway point, 2^127 - 2^86 rounds to 2^127.
  EXPECT_FALSE(CheckFormula("170141183460314489226776631181521715200").has_value());
  // With a 64-bit significand, values just below 2^127 lie 2^63 apart, so this is the closest one
  // under the halfway point and must still round down to the largest stored value.
  EXPECT_FALSE(CheckFormula("170141183460391860470008595411848134656").has_value());
  EXPECT_TRUE(CheckFormula("170141183460391860479231967448702910464").has_value());
}

TEST(CheckFormulaTest, ReportsTheLeftmostProblem) {
  // Each formula has a second problem further right that must not win: the "#" at column 4, the
  // unclosed "(" at 5 and the unknown name at 5.
  ExpectRefusals({
      {"2x+#", 2, "an operator is missing before \"x\""},
      {"x+#+(", 3, "\"#\" is not allowed in a formula"},
      {"(x)+exp(x)", 1, "parentheses around a lone operand; remove them"},
  });
}

TEST(CheckFormulaTest, ColumnStaysWithinTheTextForAnyBytes) {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  // Slides a window of 7 bytes over all 256 byte values in order. From start 250 on the windows
  // shrink, down to a single byte, so short texts are covered as well.
  for (std::size_t start = 0; start < bytes.size(); ++start) {
    const std::string text = bytes.substr(start, 7);
    const auto problem = CheckFormula(text);
    // Some windows are valid formulas, for example a run of digits, and leave nothing to check.
    if (!problem) continue;
    EXPECT_GE(problem->column, 1);
    // One past the end is allowed, because an operand missing at the end is reported there, as in
    // "x+" at column 3.
    EXPECT_LE(problem->column, static_cast<int>(text.size()) + 1);
    EXPECT_FALSE(problem->message.empty());
  }
}

}  // namespace
}  // namespace hillcast
