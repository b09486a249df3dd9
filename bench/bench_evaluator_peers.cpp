// Our compiled formulas against muparser: evaluations per second of the same
// formulas at the same points.
//
// Both sides get the same 4096 points (x and z in -1..1, Real6 values, which
// a double holds exactly; inside the unit disc for the square root). Our
// evaluator works in extended precision and rounds every node to Real6;
// muparser runs its double-precision bytecode. Where our operator rules give a
// text another meaning than muparser's ("-" chains group from the right here,
// so 1-x^2-z^2 is 1-(x^2-z^2)), muparser gets the text with the parentheses
// written out: the same operations on the same operands. Before timing, every
// point is evaluated by both and the values must agree to 1e-9 relative, so a
// figure is never the speed of a different function.
//
// Items per second = evaluations per second, one thread.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/real6.h"
#include "formula/compile_formula.h"
#include "formula/evaluator.h"

#if defined(HILLCAST_HAVE_MUPARSER)
#include <muParser.h>
#endif

namespace {

using hillcast::Extended;

struct Case {
  const char* label;
  const char* ours;  // our formula text
  const char* peer;  // the same function in muparser's syntax
  bool inside_disc;  // points with x^2 + z^2 < 1 only
};

// The 12-term polynomial uses only "+", "*" and "^", which mean the same on
// both sides.
constexpr std::array<Case, 4> kCases = {{
    {"2*sin(x)+z^2", "2*sin(x)+z^2", "2*sin(x)+z^2", false},
    {"sqrt(1-x^2-z^2)", "sqrt(1-x^2-z^2)", "sqrt(1-(x^2-z^2))", true},
    {"polynomial, 12 terms",
     "1+2*x+3*z+4*x^2+5*x*z+6*z^2+7*x^3+8*x^2*z+9*x*z^2+10*z^3+11*x^4+12*z^4",
     "1+2*x+3*z+4*x^2+5*x*z+6*z^2+7*x^3+8*x^2*z+9*x*z^2+10*z^3+11*x^4+12*z^4", false},
    {"sqrt(1+x^2+z^2)*cos(x*z)-ln(2+sin(x))", "sqrt(1+x^2+z^2)*cos(x*z)-ln(2+sin(x))",
     "sqrt(1+x^2+z^2)*cos(x*z)-ln(2+sin(x))", false},
}};

constexpr int kPoints = 4096;

struct Point {
  Extended x, z;
};

Extended StoredReal(Extended v) {
  Extended r = 0;
  (void)hillcast::RoundToReal6(v, &r);
  return r;
}

// A fixed pseudo-random sequence, so every run times the same points.
std::vector<Point> MakePoints(bool inside_disc) {
  std::vector<Point> points;
  points.reserve(kPoints);
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<Extended>(state >> 11) / 0x1p53L * 2 - 1;  // -1..1
  };
  while (static_cast<int>(points.size()) < kPoints) {
    const Extended x = StoredReal(next());
    const Extended z = StoredReal(next());
    if (inside_disc && x * x + z * z >= 0.999L) continue;
    points.push_back({x, z});
  }
  return points;
}

const std::vector<Point>& Points(bool inside_disc) {
  static const std::vector<Point> square = MakePoints(false);
  static const std::vector<Point> disc = MakePoints(true);
  return inside_disc ? disc : square;
}

const Case& CaseOf(const benchmark::State& state) {
  return kCases[static_cast<std::size_t>(state.range(0))];
}

void BM_Ours_Evaluate(benchmark::State& state) {
  const Case& c = CaseOf(state);
  const hillcast::CompiledFormula formula = hillcast::CompileFormula(c.ours);
  const std::vector<Point>& points = Points(c.inside_disc);
  for (auto _ : state) {
    for (const Point& p : points) {
      Extended y = 0;
      const hillcast::EvalFailure failure = hillcast::EvaluateFormula(formula, p.x, 0, p.z, &y);
      benchmark::DoNotOptimize(failure);
      benchmark::DoNotOptimize(y);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
  state.SetLabel(c.label);
}
BENCHMARK(BM_Ours_Evaluate)->DenseRange(0, static_cast<int>(kCases.size()) - 1);

void BM_Ours_Compile(benchmark::State& state) {
  const Case& c = CaseOf(state);
  for (auto _ : state) {
    hillcast::CompiledFormula formula = hillcast::CompileFormula(c.ours);
    benchmark::DoNotOptimize(formula.schedule().data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(c.label);
}
BENCHMARK(BM_Ours_Compile)->DenseRange(0, static_cast<int>(kCases.size()) - 1);

#if defined(HILLCAST_HAVE_MUPARSER)

// A parser with x, y and z bound to the given variables and the expression set.
void SetUp(mu::Parser& parser, const char* text, double* x, double* y, double* z) {
  parser.DefineVar("x", x);
  parser.DefineVar("y", y);
  parser.DefineVar("z", z);
  parser.SetExpr(text);
}

// Every point: our value and muparser's agree to 1e-9 relative.
bool SameFunction(const Case& c, std::string* why) {
  const hillcast::CompiledFormula formula = hillcast::CompileFormula(c.ours);
  double x = 0, y = 0, z = 0;
  mu::Parser parser;
  SetUp(parser, c.peer, &x, &y, &z);
  for (const Point& p : Points(c.inside_disc)) {
    Extended ours = 0;
    if (hillcast::EvaluateFormula(formula, p.x, 0, p.z, &ours) != hillcast::EvalFailure::kNone) {
      *why = "our evaluator found no value at a benchmark point";
      return false;
    }
    x = static_cast<double>(p.x);
    z = static_cast<double>(p.z);
    const double peer = parser.Eval();
    if (!(std::fabs(static_cast<double>(ours) - peer) <= 1e-9 * (1 + std::fabs(peer)))) {
      *why = "values differ: ours " + std::to_string(static_cast<double>(ours)) + ", muparser " +
             std::to_string(peer);
      return false;
    }
  }
  return true;
}

void BM_Muparser_Evaluate(benchmark::State& state) {
  const Case& c = CaseOf(state);
  std::string why;
  try {
    if (!SameFunction(c, &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
  } catch (const mu::Parser::exception_type& e) {
    why = "muparser: " + e.GetMsg();
    state.SkipWithError(why.c_str());
    return;
  }
  double x = 0, y = 0, z = 0;
  mu::Parser parser;
  SetUp(parser, c.peer, &x, &y, &z);
  const std::vector<Point>& source = Points(c.inside_disc);
  std::vector<std::array<double, 2>> points;
  points.reserve(source.size());
  for (const Point& p : source)
    points.push_back({static_cast<double>(p.x), static_cast<double>(p.z)});
  for (auto _ : state) {
    for (const auto& p : points) {
      x = p[0];
      z = p[1];
      const double value = parser.Eval();
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
  state.SetLabel(c.label);
}
BENCHMARK(BM_Muparser_Evaluate)->DenseRange(0, static_cast<int>(kCases.size()) - 1);

// Parse and bytecode: muparser compiles on the first Eval after SetExpr.
void BM_Muparser_Compile(benchmark::State& state) {
  const Case& c = CaseOf(state);
  double x = 0.5, y = 0, z = 0.25;
  for (auto _ : state) {
    mu::Parser parser;
    SetUp(parser, c.peer, &x, &y, &z);
    const double value = parser.Eval();
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(c.label);
}
BENCHMARK(BM_Muparser_Compile)->DenseRange(0, static_cast<int>(kCases.size()) - 1);

#endif  // HILLCAST_HAVE_MUPARSER

}  // namespace
