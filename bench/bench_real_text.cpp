// Real text with 2 decimals, the hottest step of the mesh file: FormatReal
// against the C library and against std::to_chars on doubles (which is not the
// same rule, only a yardstick).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <random>
#include <vector>

#include "common/real6.h"
#include "output/numbers/real_text.h"

namespace {

using hillcast::Extended;

// Typical mesh coordinates and normals: -10..10, stored as Real6.
const std::vector<Extended>& MeshValues() {
  // Built once, on the first call, and shared by the benchmarks below, so they format the same
  // numbers. The seed is fixed, but the distribution's algorithm is left to the standard library,
  // so another library may give other values.
  static const std::vector<Extended> values = [] {
    std::mt19937_64 g(42);
    std::uniform_real_distribution<double> range(-10.0, 10.0);
    std::vector<Extended> v(4096);
    for (Extended& x : v) x = hillcast::Real6::Store(range(g)).value();
    return v;
  }();
  return values;
}

void BM_FormatReal(benchmark::State& state) {
  const std::vector<Extended>& values = MeshValues();
  char text[hillcast::kRealTextCapacity];
  for (auto _ : state) {
    for (Extended v : values) {
      benchmark::DoNotOptimize(hillcast::FormatReal(v, 2, text));
      // Makes the compiler assume the text is read, so its bytes cannot be dropped as dead stores.
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_FormatReal);

// Larger magnitudes take the exact big-integer path.
void BM_FormatRealLarge(benchmark::State& state) {
  // A copy, because scaling through a reference would change the shared values for the other
  // benchmarks.
  std::vector<Extended> values = MeshValues();
  // Magnitudes reach 1e31, and the products are not rounded to Real6 again.
  for (Extended& v : values) v *= 1e30L;
  char text[hillcast::kRealTextCapacity];
  for (auto _ : state) {
    for (Extended v : values) {
      benchmark::DoNotOptimize(hillcast::FormatReal(v, 2, text));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_FormatRealLarge);

void BM_SnprintfLongDouble(benchmark::State& state) {
  const std::vector<Extended>& values = MeshValues();
  char text[64];
  for (auto _ : state) {
    for (Extended v : values) {
      // The L modifier requires a long double argument, so the values go in without a cast.
      benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.2Lf", v));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_SnprintfLongDouble);

void BM_ToCharsDouble(benchmark::State& state) {
  const std::vector<Extended>& values = MeshValues();
  char text[64];
  for (auto _ : state) {
    for (Extended v : values) {
      // The cast loses nothing, since a double's 53 significant bits hold Real6's 40. No
      // terminating null is written; r.ptr marks the end of the text.
      const auto r = std::to_chars(text, text + sizeof text, static_cast<double>(v),
                                   std::chars_format::fixed, 2);
      benchmark::DoNotOptimize(r.ptr);
      benchmark::ClobberMemory();
    }
  }
  // One iteration formats the whole set, so items are iterations times 4096.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_ToCharsDouble);

}  // namespace
