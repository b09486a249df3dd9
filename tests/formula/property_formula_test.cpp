// Property tests of the formula check and the compiler against the reference
// reading of the grammar: every formula the check accepts must compile to the
// tree the grammar gives, and evaluate bit for bit to the reference value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "formula/check_formula.h"
#include "formula/compile_formula.h"
#include "formula/compile_trace.h"
#include "formula/evaluator.h"
#include "property_support.h"

namespace hillcast::property {
namespace {

constexpr int kReportedFaults = 8;

Extended Stored(Extended v) {
  Extended out = 0;
  EXPECT_TRUE(RoundToReal6(v, &out));
  return out;
}

const std::vector<Point>& Points() {
  static const std::vector<Point> points = {
      {0, 0, 0},
      {Stored(0.5L), 0, Stored(-1.25L)},
      {Stored(-2), 0, Stored(3)},
      {Stored(1.7L), Stored(0.3L), Stored(-0.4L)},
      {Stored(1e10L), 0, Stored(-7.5e5L)},   // powers and products overflow
      {Stored(3e-20L), 0, Stored(-1e-30L)},  // and underflow to 0
  };
  return points;
}

std::string Show(std::string_view text) {
  std::ostringstream out;
  out << '"';
  for (unsigned char c : text) {
    if (c >= 32 && c < 127 && c != '\\' && c != '"') {
      out << c;
    } else {
      out << "\\x" << std::hex << static_cast<int>(c) << std::dec;
    }
  }
  out << '"';
  return out.str();
}

std::string ShowPoint(const Point& p) {
  std::ostringstream out;
  out.precision(21);
  out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
  return out.str();
}

bool SameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

// Empty when the compiled formula agrees with the reference at p (points
// where the reference would spend too long on a power are passed over).
std::string Disagreement(const Reference& reference, const CompiledFormula& compiled,
                         const Point& p) {
  const Outcome expected = reference.Evaluate(p, 4'000'000);
  if (expected.kind == Outcome::Kind::kTooCostly) return "";
  Extended value = 0;
  const EvalFailure failure = EvaluateFormula(compiled, p.x, p.y, p.z, &value);
  std::ostringstream out;
  out.precision(21);
  const bool has_value = failure == EvalFailure::kNone;
  if (has_value != (expected.kind == Outcome::Kind::kValue)) {
    out << "at " << ShowPoint(p) << " the compiler gives "
        << (has_value ? "a value"
                      : std::string("no value: ") + std::string(DescribeFailure(failure)))
        << ", the reference " << (has_value ? "no value" : "a value");
  } else if (has_value && !SameBits(value, expected.value)) {
    out << "at " << ShowPoint(p) << " the compiler gives " << value << ", the reference "
        << expected.value;
  }
  return out.str();
}

// Empty when the compiler agrees with the reference on shape and values.
std::string CompareWithReference(std::string_view formula, const Reference& reference) {
  CompileTrace compiled_trace;
  const CompiledFormula compiled = CompileFormula(formula, &compiled_trace);
  std::ostringstream out;
  if (compiled_trace.NodeCount != reference.nodes() ||
      compiled_trace.TreeDepth != reference.depth()) {
    out << "nodes/levels " << compiled_trace.NodeCount << "/" << compiled_trace.TreeDepth
        << ", reference " << reference.nodes() << "/" << reference.depth() << "; ";
  }
  for (const Point& p : Points()) {
    const std::string differs = Disagreement(reference, compiled, p);
    if (!differs.empty()) {
      out << differs;
      break;
    }
  }
  return out.str();
}

class FaultLog {
 public:
  void Add(std::string_view formula, const std::string& what) {
    if (++count_ <= kReportedFaults) ADD_FAILURE() << Show(formula) << ": " << what;
  }
  int count() const { return count_; }

 private:
  int count_ = 0;
};

// For any text: the check refuses it with a column inside the text (or just
// behind it), or accepts it, and then the compiler must agree with the reference.
void CheckAnyText(std::string_view text, FaultLog* faults) {
  const auto problem = CheckFormula(text);
  if (problem) {
    if (problem->column < 1 || problem->column > static_cast<int>(text.size()) + 1) {
      faults->Add(text, "column " + std::to_string(problem->column) + " outside the text");
    }
    const CompiledFormula compiled = CompileFormula(text);  // must neither crash nor hang
    Extended value = 0;
    (void)EvaluateFormula(compiled, Points()[1].x, Points()[1].y, Points()[1].z, &value);
    return;
  }
  const auto reference = Reference::Parse(text);
  if (!reference) {
    faults->Add(text, "accepted by the check, but outside the grammar");
    return;
  }
  const std::string differs = CompareWithReference(text, *reference);
  if (!differs.empty()) faults->Add(text, differs);
}

struct Example {
  const char* formula;
  Point at;
  Extended value;
};

// The reference itself must read the binding rules right.
TEST(FormulaPropertyTest, ReferenceReadsTheBindingRules) {
  const Point p{1, 2, 3};
  const std::vector<Example> examples = {
      {"x-y-z", p, 2},
      {"x-y+z", p, 2},
      {"x+y-z", p, 0},
      {"x/y*z", {8, 2, 4}, 16},
      {"x*y/z", {8, 2, 4}, 4},
      {"x/y/z", {8, 2, 4}, 16},
      {"-x-y", p, 1},
      {"-x+y", p, 1},
      {"-z^2", p, -9},
      {"2^x/3", {3, 0, 0}, Stored(8.0L / 3)},
      {"x^y^z", {2, 3, 2}, 512},
      {"2^0.5", p, 2},
      {"2^(-0.5)", p, 0.5},
      {"(-2)^3", p, -8},
      {"0^0", p, 1},
      {"x^2.9", {2, 0, 0}, 4},
      {"sqrt(1-x^2-z^2)", {0.5, 0, 0.5}, 1},
      {"sin(-x)", {0, 0, 0}, 0},
      {"-(-x)", p, 1},
      {" - x * y ", p, -2},
      {"((x+y))*z", p, 9},
      {"sin(x)^2", {0, 0, 0}, 0},
  };
  for (const Example& e : examples) {
    const auto reference = Reference::Parse(e.formula);
    ASSERT_TRUE(reference.has_value()) << e.formula;
    const Outcome outcome = reference->Evaluate(e.at);
    ASSERT_EQ(outcome.kind, Outcome::Kind::kValue) << e.formula;
    EXPECT_EQ(outcome.value, e.value) << e.formula;
  }
  EXPECT_EQ(Reference::Parse("-x")->nodes(), 3);
  EXPECT_EQ(Reference::Parse("x+x+x+x+x+x+x+x+x")->depth(), 9);
  for (const char* none : {"1/0", "0/0", "0^(-1)", "sqrt(0-1)", "ln(0)", "0.5^(-200)", "10^39",
                           "10^(-39)", "sin(10000000000000000000)"}) {
    EXPECT_EQ(Reference::Parse(none)->Evaluate(p).kind, Outcome::Kind::kNoValue) << none;
  }
}

// A formula inside the syntax must be accepted and agree with the reference.
void CheckValidFormula(const std::string& formula, FaultLog* faults) {
  if (const auto problem = CheckFormula(formula)) {
    faults->Add(formula,
                "refused: " + problem->message + " at column " + std::to_string(problem->column));
    return;
  }
  const auto reference = Reference::Parse(formula);
  if (!reference) {
    faults->Add(formula, "the generator left the grammar");
    return;
  }
  const std::string differs = CompareWithReference(formula, *reference);
  if (!differs.empty()) faults->Add(formula, differs);
}

// Bases close to 1 keep a power loop going for its whole length; a faster
// power must still give the product rounded after every step.
TEST(FormulaPropertyTest, LongPowersFollowTheRoundedRepeatedProduct) {
  std::mt19937 rng(31);
  FaultLog faults;
  const Extended ulp = std::ldexp(1.0L, -39);
  for (int i = 0; i < 60; ++i) {
    const int steps = std::uniform_int_distribution<int>(-4, 4)(rng);
    Extended base = Stored(1 + steps * ulp * (i % 3 == 0 ? 1 : 37));
    if (i % 4 == 1) base = -base;
    if (i % 5 == 2) base = Stored(std::uniform_real_distribution<double>(0.97, 1.03)(rng));
    const int exponent = std::uniform_int_distribution<int>(1000, i < 4 ? 3000000 : 300000)(rng);
    const std::string formula =
        i % 2 == 0 ? "x^" + std::to_string(exponent) : "x^(-" + std::to_string(exponent) + ".7)";
    const auto reference = Reference::Parse(formula);
    ASSERT_TRUE(reference.has_value()) << formula;
    const Point at{base, 0, 0};
    const std::string differs = Disagreement(*reference, CompileFormula(formula), at);
    if (!differs.empty()) faults.Add(formula, differs);
  }
  EXPECT_EQ(faults.count(), 0);
}

TEST(FormulaPropertyTest, GeneratedFormulasAreAcceptedAndCompileToTheReferenceValue) {
  std::mt19937 rng(20240611);
  FaultLog faults;
  for (int i = 0; i < 20000; ++i) CheckValidFormula(GenerateFormula(rng), &faults);
  EXPECT_EQ(faults.count(), 0);
}

TEST(FormulaPropertyTest, LongFormulasUpToTheLimitsCompileToTheReferenceValue) {
  std::mt19937 rng(126);
  FaultLog faults;
  for (int i = 0; i < 3000; ++i) CheckValidFormula(GenerateLongFormula(rng), &faults);
  EXPECT_EQ(faults.count(), 0);
}

TEST(FormulaPropertyTest, DamagedFormulasAreRefusedOrCompileToTheReferenceValue) {
  std::mt19937 rng(7);
  FaultLog faults;
  for (int i = 0; i < 20000; ++i) {
    const std::string formula = i % 4 == 0 ? GenerateLongFormula(rng) : GenerateFormula(rng);
    CheckAnyText(Mutate(formula, rng), &faults);
  }
  EXPECT_EQ(faults.count(), 0);
}

TEST(FormulaPropertyTest, RandomTextIsRefusedOrCompilesToTheReferenceValue) {
  std::mt19937 rng(99);
  FaultLog faults;
  for (int i = 0; i < 20000; ++i) CheckAnyText(RandomText(rng), &faults);
  EXPECT_EQ(faults.count(), 0);
}

}  // namespace
}  // namespace hillcast::property
