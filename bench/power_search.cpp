// Searches for the slowest powers: bases 1 + D 2^-39 and 1 - D 2^-40 for D
// on a geometric grid (finer where the runs are about one step wide), each
// with the exponent 2^31 - 1 and with the largest exponent whose power stays
// inside the Real6 range (the longest walk that neither overflows nor
// vanishes). Prints the slowest as a Markdown table:
// base, exponent, time of one RaisePower (the best of a few).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/real6.h"
#include "formula/operations.h"
#include "formula/raise_power.h"

namespace {

using hillcast::Extended;

struct Trial {
  Extended base, exponent;
  double seconds;
};

double TimeOnce(Extended base, Extended exponent) {
  Extended v = 0;
  const auto start = std::chrono::steady_clock::now();
  (void)hillcast::RaisePower(base, exponent, &v);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double BestTime(Extended base, Extended exponent) {
  double best = TimeOnce(base, exponent);
  for (int i = 0; i < 2 && best < 0.05; ++i) best = std::min(best, TimeOnce(base, exponent));
  return best;
}

}  // namespace

int main() {
  // Every quarter octave of D, and every sixteenth where the runs are about
  // one step wide (D from 2^18 to 2^21), the slowest band.
  std::vector<double> octaves;
  for (int j = 0; j <= 4 * 36; ++j) octaves.push_back(j / 4.0);
  for (int j = 18 * 16; j <= 21 * 16; ++j)
    if (j % 4 != 0) octaves.push_back(j / 16.0);
  std::vector<Trial> trials;
  for (const double octave : octaves) {
    const auto units = static_cast<Extended>(std::llround(std::pow(2.0, octave)));
    for (const bool rising : {true, false}) {
      const Extended base = rising ? 1 + std::ldexp(units, -39) : 1 - std::ldexp(units, -40);
      if (!(base > 0.5L && base < 2)) continue;
      const Extended per_product = std::fabs(log2l(base));
      const Extended in_range = std::floor((rising ? 126.5L : 127.5L) / per_product);
      for (const Extended exponent : {2147483647.0L, std::min(in_range, 2147483647.0L)}) {
        trials.push_back({base, exponent, BestTime(base, exponent)});
      }
    }
  }
  // The power that once took a minute: (1+x/25000000)^2147483647 at x = 1.
  const Extended reported = hillcast::Real6::Store(1 + 1 / 25000000.0L).value();
  const double reported_seconds = BestTime(reported, 2147483647.0L);
  std::sort(trials.begin(), trials.end(),
            [](const Trial& a, const Trial& b) { return a.seconds > b.seconds; });
  std::printf("| base | exponent | one evaluation |\n|---|---|---|\n");
  for (std::size_t i = 0; i < trials.size() && i < 10; ++i) {
    std::printf("| %.21Lg | %.0Lf | %.3f ms |\n", trials[i].base, trials[i].exponent,
                trials[i].seconds * 1e3);
  }
  std::printf("\n%zu powers searched; the slowest above. (1+x/25000000)^2147483647 at x = 1 "
              "(base %.21Lg): %.3f ms.\n",
              trials.size(), reported, reported_seconds * 1e3);
  return 0;
}
