#include "formula/formula_reading.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formula/check_formula.h"
#include "formula/compile_formula.h"
#include "formula/evaluator.h"
#include "property_support.h"

namespace hillcast {
namespace {

struct GroupingCase {
  const char* formula;
  const char* as_read;
  const char* school;
  bool same_value;
};

// The compiler's reading, the school reading, and whether they agree in value.
const GroupingCase kGroupings[] = {
    // read as written
    {"x", "x", "x", true},
    {"2*sin(x)+z^2", "2*sin(x)+z^2", "2*sin(x)+z^2", true},
    {"1.5*cos(x/2)+E^(-z)", "1.5*cos(x/2)+E^(-z)", "1.5*cos(x/2)+E^(-z)", true},
    {"x-y+z", "x-y+z", "x-y+z", true},
    {"x/y*z", "x/y*z", "x/y*z", true},
    {"2^x/3", "2^x/3", "2^x/3", true},
    {"x^y^z", "x^y^z", "x^y^z", true},
    {"(x^y)^z", "(x^y)^z", "(x^y)^z", true},
    {"-x^2", "-x^2", "-x^2", true},
    {"-x*y", "-x*y", "-x*y", true},
    {"-x+y", "-x+y", "-x+y", true},
    {"(-x)-y", "(-x)-y", "(-x)-y", true},
    {"(-x)*y", "(-x)*y", "(-x)*y", true},
    {"x*(-y)", "x*(-y)", "x*(-y)", true},
    {"-(-x)", "-(-x)", "-(-x)", true},
    {"sin(-x)", "sin(-x)", "sin(-x)", true},
    {"(x-y)-z", "(x-y)-z", "(x-y)-z", true},
    {"x-(y-z)", "x-(y-z)", "x-(y-z)", true},
    {"sqrt(1-(x^2+z^2))", "sqrt(1-(x^2+z^2))", "sqrt(1-(x^2+z^2))", true},
    // the blanks, the redundant parentheses and the literals' digits as typed
    {" ((x + 1.50)) ", "x+1.50", "x+1.50", true},
    {"(sin(x))*5.", "sin(x)*5.", "sin(x)*5.", true},
    {"P*.+E", "P*.+E", "P*.+E", true},
    // grouped otherwise, the same value
    {"x+y-z", "x+(y-z)", "(x+y)-z", true},
    {"x+y+z", "x+(y+z)", "(x+y)+z", true},
    {"x*y/z", "x*(y/z)", "(x*y)/z", true},
    {"x*x/4+z*z/9", "x*(x/4)+z*(z/9)", "(x*x)/4+(z*z)/9", true},
    {"x*x+z*z-1", "x*x+(z*z-1)", "(x*x+z*z)-1", true},
    // grouped otherwise, another value
    {"sqrt(1-x^2-z^2)", "sqrt(1-(x^2-z^2))", "sqrt((1-x^2)-z^2)", false},
    {"x-y-z", "x-(y-z)", "(x-y)-z", false},
    {"x/y/z", "x/(y/z)", "(x/y)/z", false},
    {"-x-y", "-(x-y)", "(-x)-y", false},
    {"1-x-z-2", "1-(x-(z-2))", "((1-x)-z)-2", false},
    {"x-y*z-1", "x-(y*z-1)", "(x-y*z)-1", false},
    {"x-y+z-1", "x-y+(z-1)", "(x-y+z)-1", true},
    {"sin(x-y-z)*2", "sin(x-(y-z))*2", "sin((x-y)-z)*2", false},
    {"1/x/2+x", "1/(x/2)+x", "(1/x)/2+x", false},
    {"x*y/z/2", "x*(y/(z/2))", "((x*y)/z)/2", false},
};

TEST(FormulaReadingTest, ReadsTheTreeTheCompilerBuilds) {
  for (const GroupingCase& c : kGroupings) {
    const FormulaReading reading = ReadFormulaTree(c.formula);
    EXPECT_EQ(reading.as_read, c.as_read) << c.formula;
    EXPECT_EQ(reading.school, c.school) << c.formula;
    EXPECT_EQ(reading.same_value, c.same_value) << c.formula;
  }
}

// Both written readings mean one thing: each is a formula that this language
// and school arithmetic read alike, and re-reading it gives it back.
TEST(FormulaReadingTest, TheWrittenReadingsReadTheSameBothWays) {
  for (const GroupingCase& c : kGroupings) {
    for (const char* text : {c.as_read, c.school}) {
      ASSERT_FALSE(CheckFormula(text)) << text;
      const FormulaReading again = ReadFormulaTree(text);
      EXPECT_EQ(again.as_read, text) << c.formula;
      EXPECT_EQ(again.school, text) << c.formula;
    }
  }
}

struct PowerCase {
  const char* formula;
  std::vector<std::string> powers;    // as read, outer ones first
  std::vector<std::string> computed;  // what the power rule makes of them
};

const PowerCase kPowers[] = {
    {"x^2", {}, {}},
    {"x^2.0", {}, {}},
    {"x^(4/2)", {}, {}},
    {"x^5.", {}, {}},
    {"E^(-z)", {}, {}},  // not a constant
    {"x^y", {}, {}},
    {"x^(1/0)", {}, {}},  // no value at all
    {"x^0.5", {"x^0.5"}, {"x^1"}},
    {"2^0.5", {"2^0.5"}, {"2^1"}},
    {"x^2.9", {"x^2.9"}, {"x^2"}},
    {"x^(-0.5)", {"x^(-0.5)"}, {"x^(-1)"}},
    {"x^(-2.5)", {"x^(-2.5)"}, {"x^(-2)"}},
    {"x^P", {"x^P"}, {"x^3"}},
    {"z^(E-1)", {"z^(E-1)"}, {"z^1"}},
    {"(x+1)^(1/2)", {"(x+1)^(1/2)"}, {"(x+1)^1"}},
    {"sin(x)^1.5*2", {"sin(x)^1.5"}, {"sin(x)^1"}},
    {"(x^0.5)^1.5", {"(x^0.5)^1.5", "x^0.5"}, {"(x^0.5)^1", "x^1"}},
    {"x^3000000000.5", {"x^3000000000.5"}, {"x^2147483648"}},
};

TEST(FormulaReadingTest, NamesThePowersWhoseConstantExponentHasAFraction) {
  for (const PowerCase& c : kPowers) {
    const FormulaReading reading = ReadFormulaTree(c.formula);
    std::vector<std::string> powers, computed;
    for (const PowerReading& p : reading.powers) {
      powers.push_back(p.power);
      computed.push_back(p.computed);
    }
    EXPECT_EQ(powers, c.powers) << c.formula;
    EXPECT_EQ(computed, c.computed) << c.formula;
  }
  const FormulaReading root = ReadFormulaTree("(x+1)^(1/2)");
  ASSERT_EQ(root.powers.size(), 1u);
  EXPECT_TRUE(root.powers[0].square_root);
  EXPECT_TRUE(root.powers[0].only_fraction);
  EXPECT_EQ(root.powers[0].base, "x+1");
  const FormulaReading negative = ReadFormulaTree("x^(-0.5)");
  ASSERT_EQ(negative.powers.size(), 1u);
  EXPECT_EQ(negative.powers[0].exponent, -1);
  EXPECT_FALSE(negative.powers[0].square_root);
  EXPECT_TRUE(negative.powers[0].only_fraction);
  const FormulaReading whole = ReadFormulaTree("x^2.5");
  ASSERT_EQ(whole.powers.size(), 1u);
  EXPECT_FALSE(whole.powers[0].only_fraction);
}

// What the power rule computes is what the compiler computes.
TEST(FormulaReadingTest, TheComputedPowerHasTheFormulasValue) {
  for (const PowerCase& c : kPowers) {
    for (std::size_t i = 0; i < c.powers.size(); ++i) {
      const CompiledFormula power = CompileFormula(c.powers[i]);
      const CompiledFormula computed = CompileFormula(c.computed[i]);
      for (const Extended x : {0.75L, 1.5L, 3.0L}) {
        Extended a = 0, b = 0;
        const EvalFailure fa = EvaluateFormula(power, x, 0, 0.5L, &a);
        const EvalFailure fb = EvaluateFormula(computed, x, 0, 0.5L, &b);
        EXPECT_EQ(fa, fb) << c.powers[i];
        if (fa == EvalFailure::kNone) {
          EXPECT_EQ(a, b) << c.powers[i] << " at x = " << x;
        }
      }
    }
  }
}

// Over generated formulas: the reading compiles to the formula's own values,
// reads the same in school arithmetic, and a same-value verdict holds at
// points where both have a value.
TEST(FormulaReadingTest, GeneratedFormulasReadAsTheyCompute) {
  std::mt19937 rng(20);
  const Extended points[][2] = {{0.5L, 0.25L}, {-1.5L, 2.0L}, {3.0L, -0.75L}};
  for (int i = 0; i < 3000; ++i) {
    const std::string formula = property::GenerateFormula(rng);
    ASSERT_FALSE(CheckFormula(formula)) << formula;
    const FormulaReading reading = ReadFormulaTree(formula);
    ASSERT_FALSE(CheckFormula(reading.as_read)) << formula << " -> " << reading.as_read;
    ASSERT_FALSE(CheckFormula(reading.school)) << formula << " -> " << reading.school;
    const FormulaReading again = ReadFormulaTree(reading.as_read);
    EXPECT_EQ(again.as_read, reading.as_read) << formula;
    EXPECT_EQ(again.school, reading.as_read) << formula;
    const CompiledFormula typed = CompileFormula(formula);
    const CompiledFormula read = CompileFormula(reading.as_read);
    for (const auto& p : points) {
      Extended a = 0, b = 0;
      const EvalFailure fa = EvaluateFormula(typed, p[0], 0, p[1], &a);
      const EvalFailure fb = EvaluateFormula(read, p[0], 0, p[1], &b);
      ASSERT_EQ(fa, fb) << formula << " -> " << reading.as_read;
      if (fa == EvalFailure::kNone) {
        ASSERT_EQ(a, b) << formula << " -> " << reading.as_read;
      }
    }
  }
}

// Text outside the syntax never reaches the reading in the tools, but it must
// still end safely (the sanitizer builds watch the walks).
TEST(FormulaReadingTest, AnyTextEndsSafely) {
  std::mt19937 rng(21);
  for (int i = 0; i < 3000; ++i) {
    const std::string text = i % 2 == 0 ? property::RandomText(rng)
                                        : property::Mutate(property::GenerateFormula(rng), rng);
    const FormulaReading reading = ReadFormulaTree(text);
    // A damaged formula that is still one reads back as itself.
    if (!CheckFormula(text)) {
      EXPECT_EQ(ReadFormulaTree(reading.as_read).as_read, reading.as_read) << text;
    }
  }
  for (const char* text : {"", "(", ")", "((((((((((", "x+", "-", "^^", "sin(", "2x", "(x)"}) {
    ReadFormulaTree(text);
  }
}

}  // namespace
}  // namespace hillcast
