#include "output/numbers/auto_decimals.h"

#include <cmath>

namespace hillcast {
namespace {

// Extended values of 10^-d, exact to the last bit that matters here: the
// comparisons below sit far from their boundaries or are settled either way.
Extended UnitOfPlace(int d) noexcept { return std::pow(10.0L, static_cast<Extended>(-d)); }

constexpr Extended kStepFraction = 100;  // a unit of the last place per step
// tan(0.1 degree) against the largest rounding, sqrt(3)/2 units.
const Extended kNormalRoundingPerUnit = std::sqrt(3.0L) / 2.0L;
const Extended kTurnAllowed = std::tan(0.1L * 3.14159265358979323846L / 180.0L);

bool CoordinatesResolve(Extended smaller_step, int d) noexcept {
  return UnitOfPlace(d) * kStepFraction <= smaller_step;
}

bool NormalsKeepDirection(Extended shortest_normal, int d) noexcept {
  return UnitOfPlace(d) * kNormalRoundingPerUnit <= kTurnAllowed * shortest_normal;
}

// A rim point's x and z are each rounded by half a unit, sqrt(2)/2 units in
// all, which must keep it within kRimStepFraction of a step of the edge the
// bisection found (to 1/8192 of a step).
const Extended kRimRoundingPerUnit = std::sqrt(2.0L) / 2.0L;

bool RimsStayOnTheEdge(bool rims, Extended smaller_step, int d) noexcept {
  return !rims || UnitOfPlace(d) * kRimRoundingPerUnit * kRimStepFraction <= smaller_step;
}

bool HeightsResolve(Extended probed_range, int d) noexcept {
  return !(probed_range > 0) || UnitOfPlace(d) * kHeightLevels * kHeightProbeMargin <= probed_range;
}

}  // namespace

int AutoDecimals(Extended XStep, Extended ZStep, NormalLength normals, Extended probed_height_range,
                 bool rims) noexcept {
  const Extended smaller = std::fmin(XStep, ZStep);
  const Extended shortest_normal = normals == NormalLength::kUnit ? 1.0L : 4.0L * XStep * ZStep;
  for (int d = kAutoDecimalsLow; d < kAutoDecimalsHigh; ++d) {
    if (CoordinatesResolve(smaller, d) && NormalsKeepDirection(shortest_normal, d) &&
        HeightsResolve(probed_height_range, d) && RimsStayOnTheEdge(rims, smaller, d)) {
      return d;
    }
  }
  return kAutoDecimalsHigh;
}

}  // namespace hillcast
