// The cut of cells along the edge of the defined region, on whole grids:
// the rim lies on the edge, no triangle is degenerate, neighbouring cells
// meet edge to edge, and a clip range cuts the surface flat at its limits.
#include "sampler/cut_cell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "formula/compile_formula.h"
#include "sampler/grid_plan.h"

namespace hillcast {
namespace {

// Every cell of a grid over -1..1 (or the given range) cut as the sweep cuts it.
struct CutGrid {
  CompiledFormula formula;
  GridPlan grid;
  std::vector<CutCell> cells;

  CutGrid(const char* text, int steps, std::optional<HeightClip> clip = std::nullopt,
          Extended low = -1, Extended high = 1) {
    formula = CompileFormula(text);
    EXPECT_FALSE(PlanGrid(low, low, high, high, steps, steps, &grid).has_value());
    const CutDomain domain{formula, grid.frame.XStep, grid.frame.ZStep, clip};
    for (int r = 0; r < grid.zs.cells(); ++r) {
      for (int c = 0; c < grid.xs.cells(); ++c) {
        const Extended x0 = grid.xs.corners[c], x1 = grid.xs.corners[c + 1];
        const Extended z0 = grid.zs.corners[r], z1 = grid.zs.corners[r + 1];
        const Vector3 samples[5] = {{x0, 0, z0},
                                    {x1, 0, z0},
                                    {x0, 0, z1},
                                    {x1, 0, z1},
                                    {grid.xs.centres[c], 0, grid.zs.centres[r]}};
        cells.push_back(CutFannedCell(domain, samples));
      }
    }
  }
  Extended step() const { return grid.frame.XStep; }
};

const Vector3& PointOf(const CutCell& cell, int i) {
  return i < 5 ? cell.sample[i] : cell.rim[i - 5];
}

TEST(CutCell, TheDomesRimLiesOnTheUnitCircle) {
  const CutGrid dome("sqrt(1-(x*x+z*z))", 40);
  int rims = 0, cut = 0;
  for (const CutCell& cell : dome.cells) {
    if (!cell.Whole() && cell.triangle_count > 0) ++cut;
    for (int k = 0; k < cell.rim_count; ++k) {
      const Vector3& p = cell.rim[k];
      EXPECT_LE(std::fabs(std::hypot(static_cast<double>(p.x), static_cast<double>(p.z)) - 1),
                0.001 * static_cast<double>(dome.step()))
          << static_cast<double>(p.x) << ", " << static_cast<double>(p.z);
      ++rims;
    }
  }
  EXPECT_GT(cut, 100);
  EXPECT_GT(rims, 200);
}

TEST(CutCell, NoTriangleIsDegenerateAndEveryCornerHasAValue) {
  for (const char* formula : {"sqrt(1-(x*x+z*z))", "sqrt(x*z)", "ln(x+z)", "1/z", "sqrt(x)"}) {
    SCOPED_TRACE(formula);
    const CutGrid g(formula, 23);
    for (const CutCell& cell : g.cells) {
      for (int t = 0; t < cell.triangle_count; ++t) {
        const auto& v = cell.triangle[t];
        for (int i = 0; i < 3; ++i) {
          EXPECT_TRUE(v[i] >= 5 || cell.defined[v[i]]);
        }
        const Vector3 &a = PointOf(cell, v[0]), &b = PointOf(cell, v[1]), &c = PointOf(cell, v[2]);
        const Extended area = (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
        // Wound as the fan (low left, low right, centre), none flat.
        EXPECT_GT(area, 0) << "cell triangle " << t;
      }
      for (int k = 0; k < cell.rim_count; ++k) {
        const Vector3& n = cell.rim_normal[k];
        EXPECT_TRUE(std::isfinite(static_cast<double>(n.x + n.y + n.z)));
        EXPECT_FALSE(n.x == 0 && n.y == 0 && n.z == 0);
      }
    }
  }
}

// Where the height runs off vertically at the edge (a square root's wall),
// the surface's normal there is horizontal and points straight across the
// edge. One-sided differences along the axes measure the slope at the
// edge's distance along each axis instead, and tilted the dome's rim
// normals by up to 16 degrees off the radius, which POV-Ray's smooth
// shading showed as dark streaks along the rim. The normals point down, as
// the grid's do: their horizontal part points into the domain.
TEST(CutCell, RimNormalsPointStraightAcrossAWall) {
  struct Case {
    const char* formula;
    int steps;
    // The horizontal way into the domain at a rim point (0, 0: not checked).
    void (*inward)(double x, double z, double* ix, double* iz);
  };
  const Case cases[] = {
      {"sqrt(1-(x*x+z*z))", 40,
       [](double x, double z, double* ix, double* iz) { *ix = -x, *iz = -z; }},
      {"sqrt(1-(x*x+z*z))", 23,
       [](double x, double z, double* ix, double* iz) { *ix = -x, *iz = -z; }},
      // Defined where x and z share a sign: the edges are the axes; the
      // corner at the origin is left out.
      {"sqrt(x*z)", 23,
       [](double x, double z, double* ix, double* iz) {
         *ix = *iz = 0;
         if (std::fabs(x) < 0.01 && std::fabs(z) > 0.2) *ix = z > 0 ? 1 : -1;
         if (std::fabs(z) < 0.01 && std::fabs(x) > 0.2) *iz = x > 0 ? 1 : -1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + " at " + std::to_string(c.steps));
    const CutGrid g(c.formula, c.steps);
    int checked = 0;
    double worst = 0;
    for (const CutCell& cell : g.cells) {
      for (int k = 0; k < cell.rim_count; ++k) {
        const double x = static_cast<double>(cell.rim[k].x), z = static_cast<double>(cell.rim[k].z);
        double ix, iz;
        c.inward(x, z, &ix, &iz);
        if (ix == 0 && iz == 0) continue;
        const Vector3& n = cell.rim_normal[k];
        const double nx = static_cast<double>(n.x), nz = static_cast<double>(n.z);
        const double degrees =
            std::atan2(std::fabs(nx * iz - nz * ix), nx * ix + nz * iz) * 180 / 3.14159265358979;
        worst = std::max(worst, degrees);
        EXPECT_LT(degrees, 3.0) << "rim point " << x << ", " << z << ": normal " << nx << ", "
                                << static_cast<double>(n.y) << ", " << nz;
        // Nearly horizontal: the wall is steep within a tenth of a step.
        EXPECT_GT(std::hypot(nx, nz), 3 * std::fabs(static_cast<double>(n.y)))
            << "rim point " << x << ", " << z;
        ++checked;
      }
    }
    EXPECT_GT(checked, 20);
    RecordProperty("worst_degrees", std::to_string(worst));
  }
}

// Every edge of the cut grid's triangles is shared by two of them, but those
// on the rim (an end a rim point, or a sample standing in for one) and on
// the grid's border; none by more.
TEST(CutCell, NeighbouringCellsMeetEdgeToEdge) {
  struct Case {
    const char* formula;
    int steps;
    std::optional<HeightClip> clip;
  };
  const Case cases[] = {
      {"sqrt(1-(x*x+z*z))", 40, std::nullopt},
      {"sqrt(x*z)", 17, std::nullopt},
      {"ln(x+z)", 20, std::nullopt},
      {"sqrt(1-(x*x+z*z))", 9, std::nullopt},
      {"1/(x*x+z*z+0.1)", 30, HeightClip{0, 3}},
      {"x*z", 6, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    const CutGrid g(c.formula, c.steps, c.clip);
    using Key = std::tuple<long double, long double>;
    const auto key = [](const Vector3& p) { return Key{p.x, p.z}; };
    std::map<std::pair<Key, Key>, int> uses;
    std::map<Key, bool> on_rim;
    for (const CutCell& cell : g.cells) {
      for (int k = 0; k < cell.rim_count; ++k) on_rim[key(cell.rim[k])] = true;
      if (cell.Whole()) continue;
      for (int i = 0; i < 5; ++i) {
        if (cell.defined[i]) on_rim[key(cell.sample[i])] = true;  // may stand in for a rim point
      }
    }
    for (const CutCell& cell : g.cells) {
      for (int t = 0; t < cell.triangle_count; ++t) {
        for (int i = 0; i < 3; ++i) {
          Key a = key(PointOf(cell, cell.triangle[t][i]));
          Key b = key(PointOf(cell, cell.triangle[t][(i + 1) % 3]));
          if (b < a) std::swap(a, b);
          ++uses[{a, b}];
        }
      }
    }
    const GridFrame& f = g.grid.frame;
    const Extended x2 = g.grid.xs.corners.back(), z2 = g.grid.zs.corners.back();
    const auto border = [&](const Key& a, const Key& b) {
      const auto [ax, az] = a;
      const auto [bx, bz] = b;
      return (ax == f.x1 && bx == f.x1) || (ax == x2 && bx == x2) || (az == f.z1 && bz == f.z1) ||
             (az == z2 && bz == z2);
    };
    int shared = 0;
    for (const auto& [edge, n] : uses) {
      EXPECT_LE(n, 2);
      if (n == 2) ++shared;
      if (n == 1 && !border(edge.first, edge.second)) {
        EXPECT_TRUE(on_rim[edge.first] && on_rim[edge.second])
            << static_cast<double>(std::get<0>(edge.first)) << ", "
            << static_cast<double>(std::get<1>(edge.first));
      }
    }
    EXPECT_GT(shared, 0);
  }
}

// The heights stay within the range, and the cut reaches its limits.
TEST(CutCell, AClipCutsTheSurfaceFlatAtItsLimits) {
  struct Case {
    const char* formula;
    HeightClip clip;
    Extended low, high;
    bool reaches_low, reaches_high;
  };
  const Case cases[] = {
      {"1/(x*x+z*z+0.1)", {0, 3}, -2, 2, false, true},
      {"1/x", {-3, 3}, -2, 2, true, true},
      {"tan(x)", {-3, 3}, -4, 4, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    const CutGrid g(c.formula, 40, c.clip, c.low, c.high);
    Extended lowest = 1e30L, highest = -1e30L;
    for (const CutCell& cell : g.cells) {
      for (int t = 0; t < cell.triangle_count; ++t) {
        for (int i = 0; i < 3; ++i) {
          const Extended y = PointOf(cell, cell.triangle[t][i]).y;
          lowest = std::fmin(lowest, y);
          highest = std::fmax(highest, y);
        }
      }
    }
    EXPECT_GE(lowest, c.clip.low);
    EXPECT_LE(highest, c.clip.high);
    // Within a 2^-13 step along x of the crossing, where 1/x or tan(x)
    // climb at most 1/0.33^2 = 9 per unit: 0.1 * 9 / 8192.
    const Extended near = 0.001L;
    EXPECT_TRUE(!c.reaches_high || highest >= c.clip.high - near) << static_cast<double>(highest);
    EXPECT_TRUE(!c.reaches_low || lowest <= c.clip.low + near) << static_cast<double>(lowest);
  }
}

}  // namespace
}  // namespace hillcast
