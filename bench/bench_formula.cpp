// Evaluations per second of compiled formulas, one thread, over fixed points
// (x and z in -1..1, stored as Real6; inside the unit disc for the square
// root). Also the cost of a compile and of powers with huge exponents.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "common/real6.h"
#include "formula/compile_formula.h"
#include "formula/evaluator.h"
#include "formula/operations.h"
#include "formula/raise_power.h"

namespace {

using hillcast::Extended;

constexpr const char* kPolynomial =
    "1+2*x+3*z+4*x^2+5*x*z+6*z^2+7*x^3+8*x^2*z+9*x*z^2+10*z^3+11*x^4+12*z^4";

struct Point {
  Extended x, z;
};

// Draws x and z in turn from a 64-bit generator with a fixed start, so equal flags give equal
// points. The list ends at exactly 4096 entries, which the index mask in BM_Evaluate relies on.
std::vector<Point> MakePoints(bool inside_disc) {
  std::vector<Point> points;
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits over 2^53 lie in 0..1 and are stretched to -1..1: 2^52 gives 0.5, hence 0.
    Extended r = 0;
    (void)hillcast::RoundToReal6(static_cast<Extended>(state >> 11) / 0x1p53L * 2 - 1, &r);
    return r;
  };
  while (points.size() < 4096) {
    const Extended x = next(), z = next();
    // The margin below 1 keeps the root's argument above 0, whichever way the minus signs group.
    if (inside_disc && x * x + z * z >= 0.999L) continue;
    points.push_back({x, z});
  }
  return points;
}

void BM_Evaluate(benchmark::State& state, const char* formula, bool inside_disc) {
  const hillcast::CompiledFormula compiled = hillcast::CompileFormula(formula);
  const std::vector<Point> points = MakePoints(inside_disc);
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask wraps 4096 back to 0; it works because the point count is a power of two.
    const Point& p = points[i++ & 4095];
    Extended v;
    benchmark::DoNotOptimize(hillcast::EvaluateFormula(compiled, p.x, 0, p.z, &v));
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

BENCHMARK_CAPTURE(BM_Evaluate, sine_plus_square, "2*sin(x)+z^2", false);
BENCHMARK_CAPTURE(BM_Evaluate, hemisphere, "sqrt(1-x^2-z^2)", true);
BENCHMARK_CAPTURE(BM_Evaluate, polynomial_12_terms, kPolynomial, false);
BENCHMARK_CAPTURE(BM_Evaluate, mixed_functions, "sqrt(1+x^2+z^2)*cos(x*z)-ln(2+sin(x))", false);

void BM_Compile(benchmark::State& state, const char* formula) {
  for (auto _ : state) benchmark::DoNotOptimize(hillcast::CompileFormula(formula));
}

BENCHMARK_CAPTURE(BM_Compile, polynomial_12_terms, kPolynomial);

// Powers whose plain loop would take up to 2^31 products.
void BM_HugePower(benchmark::State& state, Extended base) {
  // Rounded before the loop, so the timing covers the power alone.
  Extended stored = 0;
  (void)hillcast::RoundToReal6(base, &stored);
  for (auto _ : state) {
    Extended v;
    benchmark::DoNotOptimize(hillcast::RaisePower(stored, 2000000000.0L, &v));
    benchmark::DoNotOptimize(v);
  }
}

BENCHMARK_CAPTURE(BM_HugePower, half, 0.5L);
BENCHMARK_CAPTURE(BM_HugePower, minus_one, -1.0L);
// Real6 steps by 2^-39, about 1.8e-12, just above 1, so the base raised is a neighbour of this
// literal.
BENCHMARK_CAPTURE(BM_HugePower, one_plus_1e_minus_12, 1.000000000001L);
// The exact power is near e^-2, about 0.135, so the range gives no early end.
BENCHMARK_CAPTURE(BM_HugePower, one_minus_1e_minus_9, 0.999999999L);

}  // namespace
