// The operations at inner nodes: results rounded to Real6, and the cases in
// which a formula has no value.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "common/real6.h"
#include "formula/compile_formula.h"
#include "formula/evaluator.h"
#include "formula/operations.h"

namespace hillcast {
namespace {

// Results are compared with exact equality, so an expected value that Real6 cannot hold, such as
// 1/3, has to be rounded here first.
Extended R6(Extended v) { return Real6::Store(v).value(); }

// The sum is simply -1e300. Since 10^39 is already too large for a result, no formula can produce
// it, so it cannot hide a real expected value.
constexpr Extended kAnyValue = -0.0L - 1e300L;  // marks "has a value"

// A row gives either a value or a failure. The loop decides by failure alone, so a row with
// std::nullopt must also name one, or the empty optional would be dereferenced.
struct Case {
  std::string formula;
  std::optional<Extended> value;  // nothing: the formula has no value
  EvalFailure failure = EvalFailure::kNone;
};

// The power rows fix how an exponent with a fraction is used: the fraction is dropped, so 2^2.9 is
// 2^2 = 4, but an exponent between 0 and 1 counts as 1 and one between -1 and 0 as -1, so 2^(-0.5)
// is 1/2. A negative power is one divided by the positive power, which is why 0.5^(-126) gives
// 2^126.
TEST(Operations, EdgeCases) {
  const std::vector<Case> cases = {
      {"7-2", 5},
      {"8/2", 4},
      {"2^10", 1024},
      {"2^(-2)", 0.25L},
      {"0^0", 1},
      {"2^0.5", 2},
      {"2^(-0.5)", 0.5L},
      {"(-2)^3", -8},
      {"(-2)^0.5", -2},
      {"2^2.9", 4},
      {"2^(-2.9)", 0.25L},
      {"1/0", std::nullopt, EvalFailure::kDivisionByZero},
      {"0/0", std::nullopt, EvalFailure::kDivisionByZero},
      {"0^(-1)", std::nullopt, EvalFailure::kNegativeExponentOfZero},
      {"sqrt(-1)", std::nullopt, EvalFailure::kSquareRootOfNegative},
      {"ln(0)", std::nullopt, EvalFailure::kLogarithmOfNonPositive},
      {"ln(-1)", std::nullopt, EvalFailure::kLogarithmOfNonPositive},
      {"sin(0)", 0},
      {"cos(0)", 1},
      {"tan(0)", 0},
      {"sin(10^18)", kAnyValue},
      {"sin(10^19)", std::nullopt, EvalFailure::kAngleTooLarge},
      {"cos(-(10^19))", std::nullopt, EvalFailure::kAngleTooLarge},
      {"tan(10^19)", std::nullopt, EvalFailure::kAngleTooLarge},
      {"10^39", std::nullopt, EvalFailure::kResultTooLarge},
      {"10^(-39)", std::nullopt, EvalFailure::kResultTooLarge},            // 10^39 is built first
      {"0.5^(-200)", std::nullopt, EvalFailure::kNegativeExponentOfZero},  // 0.5^200 -> 0
      {"0.5^(-126)", std::ldexp(1.0L, 126)},
      {"0.5^(-127)", std::nullopt, EvalFailure::kResultTooLarge},  // 1 / 2^-127
      {"sqrt(0)", 0},
      {"sqrt(2)", R6(sqrtl(2))},
      {"ln(E)", R6(logl(R6(2.718281828L)))},
      {"tan(1)", R6(sinl(1) / cosl(1))},  // only the quotient is rounded
      {"100000000000000000000*100000000000000000000", std::nullopt, EvalFailure::kResultTooLarge},
      {"1/3", R6(1.0L / 3)},
  };
  for (const Case& c : cases) {
    const CompiledFormula f = CompileFormula(c.formula);
    // No row expects -12345, so finding it unchanged after a failure shows that the evaluator
    // wrote nothing.
    Extended v = -12345;
    const EvalFailure failure = EvaluateFormula(f, 0, 0, 0, &v);
    if (c.failure != EvalFailure::kNone) {
      EXPECT_EQ(failure, c.failure) << c.formula;
      EXPECT_EQ(v, -12345) << c.formula << ": result left alone";
      // Skips the checks below, which read the value that a failing row does not have.
      continue;
    }
    ASSERT_EQ(failure, EvalFailure::kNone) << c.formula << ": " << DescribeFailure(failure);
    if (*c.value != kAnyValue) {
      EXPECT_EQ(v, *c.value) << c.formula;
    }
  }
}

// 10^38 is built by products rounded at each step and then inverted, so the result may be off by a
// few units in the last place. Near 1 that unit is 2^-39, about 1.8e-12, and the tolerance of
// 1e-11 allows roughly five of them.
TEST(Operations, TenToTheMinus38IsWithinReal6Precision) {
  Extended v = 0;
  ASSERT_EQ(EvaluateFormula(CompileFormula("10^(-38)"), 0, 0, 0, &v), EvalFailure::kNone);
  EXPECT_NEAR(static_cast<double>(v / 1e-38L), 1.0, 1e-11);
}

TEST(Operations, TanDiffersFromQuotientOfRoundedSineAndCosine) {
  // At 1.05 rounding the sine and the cosine first would change the result.
  const Extended a = R6(1.05L);
  Extended tan_value = 0;
  // Code '<' is the tangent, and the right operand 0 plays no part in it.
  ASSERT_EQ(ApplyOperation('<', a, 0, &tan_value), EvalFailure::kNone);
  EXPECT_EQ(tan_value, R6(sinl(a) / cosl(a)));
  EXPECT_NE(tan_value, R6(R6(sinl(a)) / R6(cosl(a))));
}

TEST(Operations, FunctionsIgnoreTheRightOperand) {
  // The int{...} casts give the list a single element type, and make a failing code print as a
  // number instead of a character.
  for (const int code : {int{'['}, int{'{'}, int{'<'}, 0xC9, 0xAE}) {
    Extended a = 0, b = 0;
    ASSERT_EQ(ApplyOperation(static_cast<std::uint8_t>(code), 0.75L, 0, &a), EvalFailure::kNone);
    ASSERT_EQ(ApplyOperation(static_cast<std::uint8_t>(code), 0.75L, -1e30L, &b),
              EvalFailure::kNone);
    EXPECT_EQ(a, b) << code;
  }
}

TEST(Operations, ResultsAreStoredAsReal6) {
  // 1 + 2^-40 lies halfway between two Real6 values: ties go away from zero.
  const Extended one = 1, tiny = std::ldexp(1.0L, -40);
  Extended v = 0;
  ASSERT_EQ(ApplyOperation('+', one, tiny, &v), EvalFailure::kNone);
  EXPECT_EQ(v, 1 + std::ldexp(1.0L, -39));
  // The negative tie tells rounding away from zero apart from rounding upwards, which would give
  // -1 here.
  ASSERT_EQ(ApplyOperation('-', -one, tiny, &v), EvalFailure::kNone);
  EXPECT_EQ(v, -1 - std::ldexp(1.0L, -39));
  // Below 2^-128 a product becomes 0, without a failure.
  ASSERT_EQ(ApplyOperation('*', std::ldexp(1.0L, -100), std::ldexp(1.0L, -30), &v),
            EvalFailure::kNone);
  // The exact product is 2^-130. Because -0 also compares equal to 0, the sign is checked
  // separately.
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(std::signbit(v));
}

TEST(DescribeFailure, NamesEveryFailure) {
  // Nothing here walks the enum, so a new EvalFailure needs its own line.
  EXPECT_EQ(DescribeFailure(EvalFailure::kNone), "");
  EXPECT_EQ(DescribeFailure(EvalFailure::kDivisionByZero), "division by zero");
  EXPECT_EQ(DescribeFailure(EvalFailure::kNegativeExponentOfZero), "negative exponent of zero");
  EXPECT_EQ(DescribeFailure(EvalFailure::kSquareRootOfNegative),
            "square root of a negative number");
  EXPECT_EQ(DescribeFailure(EvalFailure::kLogarithmOfNonPositive),
            "logarithm of zero or a negative number");
  EXPECT_EQ(DescribeFailure(EvalFailure::kAngleTooLarge), "angle too large");
  EXPECT_EQ(DescribeFailure(EvalFailure::kResultTooLarge), "result too large");
}

}  // namespace
}  // namespace hillcast
