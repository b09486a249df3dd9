// The text of a record's corner, and the scaling of normals that would be
// written as zero, against the plain rule of the reference sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "output/numbers/point_text.h"
#include "sampler/reference_sweep.h"

namespace hillcast {
namespace {

std::string PointText(const Vector3& v, const Vector3& n, int decimals) {
  char text[kPointTextCapacity];
  return std::string(text, FormatPointText(v, n, decimals, text));
}

std::string ReferenceText(const Vector3& v, const Vector3& n, int d) {
  const Extended normal[3] = {n.x, n.y, n.z};
  return "<" + reference::Real(v.x, d) + ", " + reference::Real(v.y, d) + ", " +
         reference::Real(v.z, d) + ">, " + reference::NormalText(normal, d);
}

TEST(PointText, WorkedExamples) {
  struct Case {
    Vector3 vertex, normal;
    const char* text;
  } cases[] = {
      {{1, 0.5, -2}, {0, -4, 0.25}, "<1.00, 0.50, -2.00>, <0.00, -4.00, 0.25>"},
      // Would all be written as zero: scaled by the smallest power of ten.
      {{0, 0, 0}, {0.0001, -0.0016, 0.0004}, "<0.00, 0.00, 0.00>, <0.10, -1.60, 0.40>"},
      {{0, 0, 0}, {0, -0.0016, 0}, "<0.00, 0.00, 0.00>, <0.00, -1.60, 0.00>"},
      {{0, 0, 0}, {0, 0.00499, 0}, "<0.00, 0.00, 0.00>, <0.00, 4.99, 0.00>"},
      {{0, 0, 0}, {0, 0.005, 0}, "<0.00, 0.00, 0.00>, <0.00, 0.01, 0.00>"},  // shows, stays
      {{0, 0, 0}, {0, 0, 0}, "<0.00, 0.00, 0.00>, <0.00, 0.00, 0.00>"},      // nothing to scale
  };
  for (const Case& c : cases) {
    // The literals are no Real6 values, which does not matter to the text rule.
    EXPECT_EQ(PointText(c.vertex, c.normal, 2), c.text);
  }
}

// Magnitudes spread over many decades and packed around the two boundaries
// (half a unit of the last place, and a scaled value that shows as 1).
TEST(PointText, AgreesWithThePlainRule) {
  std::mt19937_64 random(20261220);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> decade(-40, 2);
  std::uniform_int_distribution<int> places(1, 6);
  for (int i = 0; i < 200000; ++i) {
    const int d = places(random);
    auto component = [&] {
      const Extended scale = std::pow(10.0L, decade(random));
      Extended v = static_cast<Extended>(unit(random)) * scale;
      if (i % 3 == 0)
        v = (0.5L + static_cast<Extended>(unit(random)) * 1e-6L) * std::pow(10.0L, -d);
      if (i % 3 == 1) v = (0.995L + static_cast<Extended>(unit(random)) * 1e-5L) * scale;
      return reference::R(v);
    };
    const Vector3 n{component(), component(), component()};
    const Vector3 v{component(), component(), component()};
    const std::string text = PointText(v, n, d);
    ASSERT_EQ(text, ReferenceText(v, n, d)) << "decimals " << d;
    // Apart from the reference, which could share a slip: the corner's
    // numbers read back lie within half a unit of their last place.
    long double read[3];
    ASSERT_EQ(std::sscanf(text.c_str(), "<%Lf, %Lf, %Lf>", &read[0], &read[1], &read[2]), 3)
        << text;
    const Extended half = 0.5L * std::pow(10.0L, -d) * (1 + 1e-12L);
    const Extended exact[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k) ASSERT_LE(std::fabs(read[k] - exact[k]), half) << text;
  }
}

}  // namespace
}  // namespace hillcast
