// EvaluateFormula against the tree array read literally (LoadLeaves, then
// ReduceTree over every slot), and the evaluation rules that show in results.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

#include "common/real6.h"
#include "formula/compile_formula.h"
#include "formula/compile_trace.h"
#include "formula/evaluator.h"
#include "test_support.h"

namespace hillcast {
namespace {

using testing_support::EvaluateTreeCodes;

Extended R6(Extended v) { return Real6::Store(v).value(); }

struct Outcome {
  EvalFailure failure;
  Extended value;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "{" << DescribeFailure(o.failure) << " " << static_cast<double>(o.value) << "}";
}

Outcome Evaluate(const CompiledFormula& f, Extended x, Extended y, Extended z) {
  Outcome o{EvalFailure::kNone, 0};
  o.failure = EvaluateFormula(f, x, y, z, &o.value);
  if (o.failure != EvalFailure::kNone) o.value = 0;
  return o;
}

Outcome Reference(const CompiledFormula& f, const CompileTrace& trace, Extended x, Extended y,
                  Extended z) {
  Outcome o{EvalFailure::kNone, 0};
  o.failure = EvaluateTreeCodes(f, trace, x, y, z, &o.value);
  if (o.failure != EvalFailure::kNone) o.value = 0;
  return o;
}

Outcome Value(Extended v) { return {EvalFailure::kNone, v}; }
Outcome Failure(EvalFailure f) { return {f, 0}; }

TEST(EvaluateFormula, WorkedExample) {
  CompileTrace trace;
  const CompiledFormula f = CompileFormula("2*sin(x)+z^2", &trace);
  Extended v = 0;
  ASSERT_EQ(EvaluateFormula(f, 1, 0, 3, &v), EvalFailure::kNone);
  EXPECT_NEAR(static_cast<double>(v), 10.682942, 1e-6);
  EXPECT_EQ(v, R6(R6(2 * R6(sinl(1))) + 9));
}

TEST(EvaluateFormula, Rules) {
  struct Case {
    std::string formula;
    Extended x, y, z;
    Outcome expected;
  };
  const std::vector<Case> cases = {
      {"x", 0.75L, 0, 0, Value(0.75L)},
      {"y", 1, -2.5L, 3, Value(-2.5L)},
      {"P", 0, 0, 0, Value(R6(3.14159265358979L))},
      {"", 1, 1, 1, Value(0)},  // no tree: 0
      {"   ", 1, 1, 1, Value(0)},
      {"-x", 2, 0, 0, Value(-2)},
      {"x-y-z", 10, 4, 1, Value(7)},                 // x - (y - z)
      {"x/y/z", 8, 4, 2, Value(4)},                  // x / (y / z)
      {"x-y+z", 10, 4, 1, Value(7)},                 // (x - y) + z
      {"sqrt(1-x^2-z^2)", 0.5L, 0, 0.5L, Value(1)},  // sqrt(1 - (x^2 - z^2))
      // Parenthesised lone operands and operands side by side: the text that
      // cannot be cut is the leaf of its first character.
      {"(x)", 3, 0, 0, Value(3)},
      {"sin((x))", 0.5L, 0, 0, Value(R6(sinl(0.5L)))},
      {"2x", 5, 0, 0, Value(2)},
      {"2sin(x)", 0.5L, 0, 0, Value(R6(sinl(0.5L)))},  // the "2" is dropped
      // Signs the node count does not foresee still give their nodes: the "-"
      // is cut first, leaving "x*" and "x^" with a missing right operand.
      {"x*-y", 2, 3, 0, Value(-3)},  // (x * 0) - y
      {"x^-2", 2, 0, 0, Value(-1)},  // x^0 - 2
      // An operand missing beside an operator counts as 0.
      {"x+", 2, 0, 0, Value(2)},
      {"x/", 2, 0, 0, Failure(EvalFailure::kDivisionByZero)},
      // A lone operator code computes from two missing children, except on
      // the deepest level, where no slot is computed.
      {"x+/", 2, 0, 0, Value(2)},
      {"(x+x)+/", 2, 0, 0, Failure(EvalFailure::kDivisionByZero)},
      {"(x+x)+^", 2, 0, 0, Value(5)},  // 0^0 = 1
      {"x+cos(", 2, 0, 0, Value(2)},
      {"(x+x)+cos()", 2, 0, 0, Value(5)},  // cos of an empty argument: cos 0
      // Codes that mean nothing are 0; letters without a literal are 0.
      {"x+#", 2, 0, 0, Value(2)},
      {"x*h", 2, 0, 0, Value(0)},
      // Unclosed function call: the argument runs to the end.
      {"1+sqrt(x", 4, 0, 0, Value(3)},
  };
  for (const Case& c : cases) {
    CompileTrace trace;
    const CompiledFormula f = CompileFormula(c.formula, &trace);
    EXPECT_EQ(Evaluate(f, c.x, c.y, c.z), c.expected) << "\"" << c.formula << "\"";
    EXPECT_EQ(Reference(f, trace, c.x, c.y, c.z), c.expected) << "\"" << c.formula << "\"";
  }
}

TEST(EvaluateFormula, FirstFailureInLevelOrder) {
  // ln(0) lies a level deeper than 1/0, so the level-by-level evaluation meets
  // it first, although it stands to the right.
  struct Case {
    std::string formula;
    EvalFailure expected;
  };
  const std::vector<Case> cases = {
      {"1/0+(x+ln(0))", EvalFailure::kLogarithmOfNonPositive},
      {"1/0+(x+1)", EvalFailure::kDivisionByZero},
      {"ln(0)+1/0", EvalFailure::kLogarithmOfNonPositive},  // same level: left first
      {"1/0+ln(0)", EvalFailure::kDivisionByZero},
      {"sqrt(-1)*(x+(x+0^(-1)))", EvalFailure::kNegativeExponentOfZero},
  };
  for (const Case& c : cases) {
    CompileTrace trace;
    const CompiledFormula f = CompileFormula(c.formula, &trace);
    EXPECT_EQ(Evaluate(f, 1, 0, 1).failure, c.expected) << c.formula;
    EXPECT_EQ(Reference(f, trace, 1, 0, 1).failure, c.expected) << c.formula;
  }
}

TEST(EvaluateFormula, PowersKeepTheirPlaceInTheOrder) {
  // z^2 overflows a level below ln(y): the level order meets it first.
  CompileTrace trace;
  const CompiledFormula f = CompileFormula("ln(y)+x*z^2", &trace);
  EXPECT_EQ(Evaluate(f, 1, 0, 1e20L).failure, EvalFailure::kResultTooLarge);
  EXPECT_EQ(Reference(f, trace, 1, 0, 1e20L).failure, EvalFailure::kResultTooLarge);
  EXPECT_EQ(Evaluate(f, 2, 1, 3), Value(18));
  const CompiledFormula g = CompileFormula("1+x*z^2*3");
  EXPECT_EQ(Evaluate(g, 2, 0, 3), Value(55));
}

TEST(EvaluateFormula, RepeatedSubtreesAreComputedOnce) {
  CompileTrace trace;
  const CompiledFormula f = CompileFormula("x^2*z+x^2*z+ln(x^2*z)", &trace);
  EXPECT_EQ(trace.Program.size(), 9u);
  EXPECT_EQ(f.schedule().size(), 5u);  // x^2, x^2*z, ln, +, +
  EXPECT_EQ(Evaluate(f, 3, 0, 2), Value(R6(36 + R6(logl(18)))));
  EXPECT_EQ(Evaluate(f, 0, 0, 2).failure, EvalFailure::kLogarithmOfNonPositive);
}

TEST(EvaluateFormula, DeepTrees) {
  // A sum of 63 terms has 63 levels: (x + (x + ... )) computed from the right.
  std::string sum = "x";
  for (int i = 1; i < 63; ++i) sum += "+x";
  CompileTrace trace;
  const CompiledFormula f = CompileFormula(sum, &trace);
  EXPECT_EQ(trace.TreeDepth, 63);
  EXPECT_TRUE(trace.TreeCodes.empty());
  const Extended x = R6(0.1L);
  Extended expected = x;
  for (int i = 1; i < 63; ++i) expected = R6(x + expected);
  EXPECT_EQ(Evaluate(f, x, 0, 0), Value(expected));

  // 255 minus signs: 255 levels, positions far beyond 64 bits.
  CompileTrace minus_trace;
  const CompiledFormula minus = CompileFormula(std::string(255, '-'), &minus_trace);
  EXPECT_EQ(minus_trace.TreeDepth, 255);
  EXPECT_EQ(Evaluate(minus, 1, 1, 1), Value(0));

  // 0 - (0 - (... - x)): the sign flips with every level.
  const CompiledFormula chain = CompileFormula(std::string(100, '-') + "x");
  EXPECT_EQ(Evaluate(chain, 2, 0, 0), Value(2));
  const CompiledFormula odd = CompileFormula(std::string(101, '-') + "x");
  EXPECT_EQ(Evaluate(odd, 2, 0, 0), Value(-2));
}

// Formulas of the syntax, built at random.
class FormulaMaker {
 public:
  explicit FormulaMaker(std::uint64_t seed) : rng_(seed) {}

  std::string Make(int budget) {
    if (budget <= 1 || Pick(4) == 0) return Leaf();
    switch (Pick(4)) {
      case 0: return Make(budget / 2) + Op() + Make(budget / 2);
      case 1: return "(" + Make(budget - 1) + ")" + Op() + Make(budget / 2);
      case 2: return Function() + "(" + Make(budget - 1) + ")";
      default: return "(-" + Make(budget - 1) + ")";
    }
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string Op() { return std::string(1, "+-*/^"[Pick(5)]); }
  std::string Function() {
    static const char* const names[] = {"sin", "cos", "tan", "sqrt", "ln"};
    return names[Pick(5)];
  }
  std::string Leaf() {
    static const char* const leaves[] = {"x",   "y", "z", "P",    "E",  "2",
                                         "0.5", "3", "0", "1.25", "10", ".1"};
    return leaves[Pick(12)];
  }
  std::mt19937_64 rng_;
};

std::vector<Extended> SamplePoints() {
  std::vector<Extended> values = {0, 1, -1, 0.5L, -2.5L, 3, R6(1e-20L), R6(-7e12L)};
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-4, 4);
  for (int i = 0; i < 6; ++i) values.push_back(R6(u(rng)));
  return values;
}

TEST(EvaluateFormula, MatchesTreeArrayOnFormulasOfTheSyntax) {
  FormulaMaker maker(42);
  const std::vector<Extended> values = SamplePoints();
  int compared = 0;
  for (int i = 0; i < 1500; ++i) {
    const std::string formula = maker.Make(1 + i % 12);
    CompileTrace trace;
    const CompiledFormula f = CompileFormula(formula, &trace);
    if (trace.TreeDepth > 14) continue;
    for (std::size_t a = 0; a < values.size(); ++a) {
      const Extended x = values[a], z = values[(a * 5 + 3) % values.size()];
      ASSERT_EQ(Evaluate(f, x, 0, z), Reference(f, trace, x, 0, z)) << formula;
      ++compared;
    }
  }
  EXPECT_GT(compared, 10000);
}

TEST(EvaluateFormula, MatchesTreeArrayOnAnyBytes) {
  // Byte soup leans on the out-of-syntax paths: leaf operator codes, missing
  // operands, stray brackets, unknown codes, more than 23 literals.
  const std::string pieces[] = {"x", "y", "z", "P", "E", "0",   "7",    ".",    "2.5",   "+",   "-",
                                "*", "/", "^", "(", ")", "sin", "cos(", "tan",  "sqrt(", "ln(", " ",
                                "[", "}", ">", "@", "a", "w",   "#",    "\xC9", "\xBB",  "\xAF"};
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int i = 0; i < 6000; ++i) {
    std::string formula;
    for (int n = length(rng); n > 0; --n) formula += pieces[piece(rng)];
    CompileTrace trace;
    const CompiledFormula f = CompileFormula(formula, &trace);
    if (trace.TreeDepth > 14) continue;
    for (const Extended x : {0.0L, 1.0L, -2.0L, 0.3125L})
      ASSERT_EQ(Evaluate(f, x, 0.5L, -x), Reference(f, trace, x, 0.5L, -x)) << formula;
  }
}

TEST(EvaluateFormula, RepeatableAndSafeFromManyThreads) {
  const CompiledFormula f = CompileFormula("sqrt(1+x^2+z^2)*cos(x*z)-ln(2+sin(x))");
  const Outcome first = Evaluate(f, 0.25L, 0, -0.75L);
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20000; ++i)
        if (!(Evaluate(f, 0.25L, 0, -0.75L) == first)) ++mismatches[t];
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace hillcast
