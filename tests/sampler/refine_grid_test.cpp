// The refined sweep through a mesh writer that records every fan: the mesh
// it makes has no crack and no T-junction, every vertex is a sample of the
// formula at its own coordinates, and the narrow peak is found.
#include "sampler/refine_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "formula/compile_formula.h"
#include "sampler/grid_plan.h"
#include "sampler/sample_height.h"

namespace hillcast {
namespace {

struct Point {
  Extended x, y, z;
  auto operator<=>(const Point&) const = default;
};
using Triangle = std::array<Point, 3>;

// Each point's text is its vertex's bytes and its role; the fans become
// triangles.
class RecordingMesh final : public MeshWriter {
 public:
  void WriteHeader(OutputChannel&, const MeshGrid&) override {}
  void AppendPointText(const Vector3& v, const Vector3& n, PointRole role, PointPlace,
                       std::string* text) const override {
    const Extended values[4] = {v.x, v.y, v.z, n.y};
    text->append(reinterpret_cast<const char*>(values), sizeof values);
    text->push_back(role == PointRole::kCentre ? 'c' : role == PointRole::kRim ? 'r' : 'k');
  }
  // The plain sweep's cut cells (--holes), recorded as the refined ones are.
  void WriteCell(OutputChannel&, const CellPoints& cell) override {
    if (cell.cut == nullptr) return;
    for (int t = 0; t < cell.cut->triangle_count; ++t) {
      const std::uint8_t* v = cell.cut->triangle[t];
      cut.insert(
          {Read(cell.PointText(v[0])), Read(cell.PointText(v[1])), Read(cell.PointText(v[2]))});
    }
    for (int k = 0; k < cell.cut->rim_count; ++k) rim_values.insert(Values(cell.cut->rim_text[k]));
  }
  void WriteClosing(OutputChannel&) override {}
  bool WritesFans() const override { return true; }
  void WriteFan(OutputChannel&, std::span<const FanPoint> ring, const FanPoint& centre) override {
    EXPECT_GE(ring.size(), 4u);
    EXPECT_LE(ring.size(), 8u);
    EXPECT_EQ(centre.text.back(), 'c');
    for (std::size_t i = 0; i < ring.size(); ++i) {
      EXPECT_EQ(ring[i].text.back(), 'k');
      triangles.push_back({Read(ring[i]), Read(ring[(i + 1) % ring.size()]), Read(centre)});
    }
    for (const FanPoint& p : ring) Index(p);
    Index(centre);
  }
  void WriteCutFan(OutputChannel&, std::span<const FanPoint> points,
                   std::span<const FanTriangle> cut_triangles) override {
    EXPECT_LE(points.size(), 13u);
    EXPECT_GE(cut_triangles.size(), 1u);
    EXPECT_LE(cut_triangles.size(), 8u);
    for (const FanTriangle& t : cut_triangles) {
      triangles.push_back({Read(points[t[0]]), Read(points[t[1]]), Read(points[t[2]])});
    }
    for (const FanTriangle& t : cut_triangles) {
      cut.insert({Read(points[t[0]]), Read(points[t[1]]), Read(points[t[2]])});
    }
    for (const FanPoint& p : points) {
      Index(p);
      if (p.text.back() == 'r') {
        rims.insert(Read(p));
        rim_values.insert(Values(p.text));
      }
    }
  }
  std::uint64_t VerticesWritten(std::uint64_t) const override { return 0; }
  std::size_t TypicalPointBytes() const override { return 8; }
  std::size_t MostPointBytes() const override { return 80; }

  static Point Read(std::string_view text) {
    Extended values[4];
    std::memcpy(values, text.data(), sizeof values);
    return {values[0], values[1], values[2]};
  }
  static Point Read(const FanPoint& p) { return Read(p.text); }
  // A point's vertex and its normal's y.
  static std::array<Extended, 4> Values(std::string_view text) {
    std::array<Extended, 4> values;
    std::memcpy(values.data(), text.data(), sizeof values);
    return values;
  }
  // A point keeps its number, and is new the first time it is named.
  void Index(const FanPoint& p) {
    const auto [it, fresh] = numbers.try_emplace(Read(p), p.index);
    EXPECT_EQ(fresh, p.first_use);
    EXPECT_EQ(it->second, p.index);
    if (fresh) {
      EXPECT_EQ(p.index, numbers.size() - 1);
    }
  }

  std::vector<Triangle> triangles;
  std::map<Point, std::uint64_t> numbers;
  std::set<Point> rims;  // the rim points (PointRole::kRim)
  std::set<std::array<Extended, 4>> rim_values;
  std::multiset<Triangle> cut;  // the triangles of cut cells
};

struct RefinedRun {
  GridPlan grid;
  CompiledFormula formula;
  RecordingMesh mesh;
  RefineOutcome outcome;
};

void Refine(const std::string& formula, Extended low, Extended high, int steps, int levels,
            RefinedRun* run, Extended tolerance = kDefaultTolerance, bool holes = false,
            std::optional<HeightClip> clip = std::nullopt, unsigned threads = 1) {
  ASSERT_TRUE(RoundToReal6(low, &low) && RoundToReal6(high, &high));  // as typed
  ASSERT_FALSE(PlanGrid(low, low, high, high, steps, steps, &run->grid));
  run->formula = CompileFormula(formula);
  OutputChannel out;
  NullProgress progress;
  const SweepSetup setup{run->formula, run->grid, run->mesh, threads, holes, nullptr, clip};
  run->outcome = RefineGrid(setup, {levels, tolerance}, out, progress);
}

// Twice the area of the triangle seen from above: positive when it turns
// as the plain grid's fans do.
Extended Turn(const Triangle& t) {
  return (t[1].x - t[0].x) * (t[2].z - t[0].z) - (t[2].x - t[0].x) * (t[1].z - t[0].z);
}

// The triangles' edges, each as it runs in its triangle. Every triangle
// turns as the plain grid's fans do (none degenerate), and an edge is met
// once in each direction at most: two triangles on either side of it.
std::set<std::pair<Point, Point>> DirectedEdges(const std::vector<Triangle>& triangles) {
  std::set<std::pair<Point, Point>> edges;
  for (const Triangle& t : triangles) {
    EXPECT_GT(Turn(t), 0) << "degenerate or turned triangle";
    for (int i = 0; i < 3; ++i) {
      const Point& a = t[static_cast<std::size_t>(i)];
      const Point& b = t[static_cast<std::size_t>((i + 1) % 3)];
      EXPECT_TRUE(edges.insert({a, b}).second) << "an edge twice in one direction";
    }
  }
  return edges;
}

// A leaf of level 2 on a grid cell's edge splits the cell beside it once,
// which puts a midpoint on that cell's far edge, the edge it shares with the
// next cell: the waves of sin(x) and sin(z) over -100..-1, one a grid cell,
// refined to 2 levels, show it between rows and between bands (3 threads:
// two workers, a band of 4 columns each).
TEST(RefineGrid, EveryInnerEdgeBelongsToTwoTrianglesAndTheRestLieOnTheBorder) {
  const struct {
    const char* formula;
    Extended low, high;
    int steps, levels;
    bool splits = true;
    unsigned threads = 1;
  } cases[] = {
      {"sin(x)", -100, -1, 8, 2, true, 3},
      {"sin(z)", -100, -1, 8, 2, true, 3},
      {"sin(z)", -100, -1, 8, 2},
      {"1/(1+100*(x*x+z*z))", -2, 2, 7, 1},
      {"1/(1+100*(x*x+z*z))", -2, 2, 7, 5},
      {"1/(1+100*(x*x+z*z))", -2, 2, 3, 8},
      {"1/(x*x+z*z+0.1)", -2, 2, 6, 4},
      {"sin(x)*cos(z)", -4, 4, 9, 3},
      {"x*x-z*z", -1, 1, 4, 6},
      {"x+z", -1, 1, 5, 4, false},
      {"sin(10*x)*z", -1, 1.3, 1, 7},
      {"sqrt(x*x+z*z)", -1, 1.3, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + " at " + std::to_string(c.steps) + " steps, " +
                 std::to_string(c.levels) + " levels, " + std::to_string(c.threads) + " threads");
    RefinedRun run;
    Refine(c.formula, c.low, c.high, c.steps, c.levels, &run, kDefaultTolerance, false,
           std::nullopt, c.threads);
    ASSERT_FALSE(run.outcome.swept.failure);
    ASSERT_EQ(run.outcome.triangles, run.mesh.triangles.size());
    const std::set<std::pair<Point, Point>> edges = DirectedEdges(run.mesh.triangles);
    const GridFrame& g = run.grid.frame;
    const Extended x_end = run.grid.xs.corners.back(), z_end = run.grid.zs.corners.back();
    int border = 0;
    for (const std::pair<Point, Point>& edge : edges) {
      if (edges.contains({edge.second, edge.first})) continue;
      const auto on = [&](auto coordinate, Extended v) {
        return coordinate(edge.first) == v && coordinate(edge.second) == v;
      };
      const bool outside = on([](const Point& p) { return p.x; }, g.x1) ||
                           on([](const Point& p) { return p.x; }, x_end) ||
                           on([](const Point& p) { return p.z; }, g.z1) ||
                           on([](const Point& p) { return p.z; }, z_end);
      EXPECT_TRUE(outside) << "an edge inside the mesh with one triangle (a crack or a "
                              "T-junction)";
      ++border;
    }
    EXPECT_GE(border, 4 * c.steps);
    EXPECT_EQ(run.mesh.triangles.size() > 4u * c.steps * c.steps, c.splits);
  }
}

TEST(RefineGrid, EveryVertexIsTheFormulaAtItsOwnCoordinates) {
  RefinedRun run;
  Refine("sin(3*x)*cos(2*z)+x*z", -1.7, 2.1, 6, 5, &run);
  ASSERT_GT(run.mesh.numbers.size(), 1000u);
  for (const auto& [p, number] : run.mesh.numbers) {
    Extended y = 0;
    ASSERT_FALSE(SampleHeight(run.formula, p.x, p.z, &y));
    EXPECT_EQ(y, p.y) << "at " << static_cast<double>(p.x) << ", " << static_cast<double>(p.z);
    Extended stored = 0;
    ASSERT_TRUE(RoundToReal6(p.x, &stored));
    EXPECT_EQ(stored, p.x) << "a coordinate without its Real6 form";
  }
}

// A cell left whole is the plain grid's: its four corners and the grid's centre.
TEST(RefineGrid, AFlatSurfaceIsThePlainGrid) {
  RefinedRun run;
  Refine("2*x-z+1", -1, 1, 5, 6, &run);
  EXPECT_EQ(run.mesh.triangles.size(), 4u * 25);
  std::set<Point> centres;
  for (const Triangle& t : run.mesh.triangles) centres.insert({t[2].x, 0, t[2].z});
  std::set<Point> grid_centres;
  for (const Extended x : run.grid.xs.centres) {
    for (const Extended z : run.grid.zs.centres) grid_centres.insert({x, 0, z});
  }
  EXPECT_EQ(centres, grid_centres);
}

// The grid misses the tip of the narrow bump by far; refinement finds it.
TEST(RefineGrid, TheNarrowBumpReachesItsTip) {
  const auto tip = [](int levels) {
    RefinedRun run;
    Refine("1/(1+100*(x*x+z*z))", -2, 2.3, 10, levels, &run);
    Extended highest = 0;
    for (const auto& [p, number] : run.mesh.numbers) highest = std::max(highest, p.y);
    return highest;
  };
  EXPECT_LT(tip(1), 0.8L);
  EXPECT_NEAR(static_cast<double>(tip(6)), 1.0, 0.01);
}

// A looser tolerance splits fewer cells.
TEST(RefineGrid, TheToleranceBoundsTheSplitting) {
  RefinedRun fine, coarse;
  Refine("sin(x)*cos(z)", -4, 4, 8, 5, &fine, 0.0001L);
  Refine("sin(x)*cos(z)", -4, 4, 8, 5, &coarse, 0.01L);
  EXPECT_GT(fine.mesh.triangles.size(), 2 * coarse.mesh.triangles.size());
}

// The tolerance is a fraction of the surface's height range, also where the
// surface's highest point falls between the grid's corners: a low, narrow
// bump (its normals turn too little for the turn test) centred in the
// middle cell of a 13 x 13 grid, whose corners see a sixth of its height.
// Half the range splits that cell alone: 168 cells of 4 triangles, its four
// neighbours fanned to one midpoint each, and its four children.
TEST(RefineGrid, TheToleranceIsAFractionOfTheRangeBetweenTheCorners) {
  RefinedRun run;
  Refine("0.005/(1+100*(x*x+z*z))", -2, 2, 13, 1, &run, 0.5L);
  EXPECT_EQ(run.mesh.triangles.size(), 168u * 4 + 4 + 4 * 4);
}

TEST(RefineGrid, StopsBeforeTheFirstCellWithAPointWithoutValue) {
  RefinedRun run;
  Refine("1/x", -3, 1, 4, 3, &run);
  EXPECT_EQ(run.outcome.swept.failure.what, EvalFailure::kDivisionByZero);
  EXPECT_FALSE(run.mesh.triangles.empty());
  for (const Triangle& t : run.mesh.triangles) {
    for (const Point& p : t) EXPECT_LE(p.x, -1) << "a cell after the failure was written";
  }
}

// With holes and clipped: the finest cells along the rim are cut as the
// plain sweep cuts a cell. No edge is met twice in one direction, no triangle
// is degenerate, and an edge of one triangle lies on the grid's border or on
// the rim: both its ends within a thousandth of a finest step of a point
// without value (the probe's circle, twice that, crosses the edge).
TEST(RefineGrid, CutSurfacesHaveNoCrackAndTheirRimsLieOnTheEdge) {
  const struct {
    const char* formula;
    Extended low, high;
    int steps, levels;
    std::optional<HeightClip> clip = std::nullopt;
    bool dome = false;  // the unit circle is the edge
    bool cut = true;    // false: the edge lies on a grid line, no cell is cut
  } cases[] = {
      {"sqrt(1-(x*x+z*z))", -1, 1, 10, 3, std::nullopt, true},
      {"sqrt(1-(x*x+z*z))", -1, 1.1, 7, 5, std::nullopt, true},
      {"sqrt(x*z)", -1, 1, 9, 3},
      {"ln(x+z)", -1, 1, 8, 4},
      {"sqrt(x)", -1, 1, 6, 3, std::nullopt, false, false},
      {"sqrt(x*x+z*z-0.04)", -1, 1, 5, 4},  // a small hole inside a grid cell
      {"1/(x*x+z*z+0.1)", -2, 2, 10, 2, HeightClip{0, 3}},
      {"tan(x)", -2, 2, 6, 3, HeightClip{-3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + " at " + std::to_string(c.steps) + " steps, " +
                 std::to_string(c.levels) + " levels");
    RefinedRun run;
    Refine(c.formula, c.low, c.high, c.steps, c.levels, &run, kDefaultTolerance, true, c.clip);
    ASSERT_FALSE(run.outcome.swept.failure);
    ASSERT_EQ(run.outcome.triangles, run.mesh.triangles.size());
    EXPECT_EQ(run.outcome.swept.cut > 0, c.cut);
    EXPECT_EQ(run.mesh.rims.empty(), !c.cut);
    const GridFrame& g = run.grid.frame;
    const Extended finest_x = g.XStep / (1 << c.levels), finest_z = g.ZStep / (1 << c.levels);
    const auto undefined = [&](Extended x, Extended z) {
      Extended y = 0;
      if (SampleHeight(run.formula, x, z, &y)) return true;
      return c.clip && (y < c.clip->low || y > c.clip->high);
    };
    const auto at_rim = [&](const Point& p) {
      constexpr int kProbes = 32;
      for (int i = 0; i < kProbes; ++i) {
        const Extended angle = 6.283185307179586L * i / kProbes;
        if (undefined(p.x + 0.002L * finest_x * std::cos(angle),
                      p.z + 0.002L * finest_z * std::sin(angle))) {
          return true;
        }
      }
      return undefined(p.x, p.z);
    };
    const std::set<std::pair<Point, Point>> edges = DirectedEdges(run.mesh.triangles);
    const Extended x_end = run.grid.xs.corners.back(), z_end = run.grid.zs.corners.back();
    int rim_edges = 0;
    for (const auto& [a, b] : edges) {
      if (edges.contains({b, a})) continue;
      const bool border = (a.x == b.x && (a.x == g.x1 || a.x == x_end)) ||
                          (a.z == b.z && (a.z == g.z1 || a.z == z_end));
      if (border) continue;
      ++rim_edges;
      EXPECT_TRUE(at_rim(a) && at_rim(b))
          << "an edge inside the surface with one triangle, at " << static_cast<double>(a.x) << ", "
          << static_cast<double>(a.z) << " to " << static_cast<double>(b.x) << ", "
          << static_cast<double>(b.z);
      if (c.dome) {
        for (const Point& p : {a, b}) {
          EXPECT_NEAR(static_cast<double>(std::hypot(p.x, p.z)), 1.0,
                      0.001 * static_cast<double>(finest_x));
        }
      }
    }
    EXPECT_GT(rim_edges, 0);
    for (const Point& p : run.mesh.rims) {
      EXPECT_TRUE(at_rim(p));
      if (c.dome) {
        EXPECT_NEAR(static_cast<double>(std::hypot(p.x, p.z)), 1.0,
                    0.001 * static_cast<double>(finest_x));
      }
      if (c.clip) {
        EXPECT_GE(p.y, c.clip->low);
        EXPECT_LE(p.y, c.clip->high);
      }
    }
  }
}

// Every point without value: nothing is written, and the run reports the
// first point, as the plain sweep does.
TEST(RefineGrid, WithHolesReportsAGridWithoutValuesAsAFailure) {
  RefinedRun run;
  Refine("sqrt(-(1+x*x))", -1, 1, 4, 3, &run, kDefaultTolerance, true);
  EXPECT_EQ(run.outcome.swept.failure.what, EvalFailure::kSquareRootOfNegative);
  EXPECT_EQ(run.outcome.swept.cells, 0u);
  EXPECT_GT(run.outcome.swept.left_out, 0u);
  EXPECT_TRUE(run.mesh.triangles.empty());
}

// Beside a peak 100 high a ripple of 0.05 departs from its cells' planes by
// far less than the tolerance of the height range, but its normals turn by
// up to 30 degrees across a grid cell: the cells away from the peak are split
// where the peak alone leaves them whole.
TEST(RefineGrid, NormalsThatTurnSplitABendTheHeightsMiss) {
  const auto far_from_peak = [](const std::string& formula) {
    RefinedRun run;
    Refine(formula, -2, 2, 25, 3, &run);
    std::size_t far = 0;
    for (const Triangle& t : run.mesh.triangles) {
      if (t[2].x > 1 && t[2].z > 1) ++far;  // by the fan's centre
    }
    return far;
  };
  const std::size_t peak = far_from_peak("100/(1+100*(x*x+z*z))");
  EXPECT_LE(peak, 4u * 6 * 6 + 12);  // the 6 x 6 grid cells there left whole, or nearly
  EXPECT_GT(far_from_peak("100/(1+100*(x*x+z*z))+0.05*sin(8*x)"), 4 * peak);
}

// A finest cell is cut as the plain grid cuts the cell at its place: where
// the positions agree bit for bit (steps of a power of two), the refined
// dome's rim points, their normals and its cut triangles are those of the
// plain grid of the finest step.
TEST(RefineGrid, AFinestCellIsCutAsThePlainGridCutsIt) {
  RefinedRun refined;
  Refine("sqrt(1-(x*x+z*z))", -1, 1, 4, 3, &refined, kDefaultTolerance, true);
  GridPlan grid;
  ASSERT_FALSE(PlanGrid(-1, -1, 1, 1, 32, 32, &grid));
  ASSERT_EQ(grid.frame.XStep, 0.0625L);
  RecordingMesh plain;
  OutputChannel out;
  NullProgress progress;
  const SweepSetup setup{refined.formula, grid, plain, 1, true};
  const SweepOutcome swept = SweepGrid(setup, out, progress);
  ASSERT_FALSE(swept.failure);
  EXPECT_EQ(refined.outcome.swept.cut, swept.cut);
  EXPECT_GT(plain.rim_values.size(), 100u);
  EXPECT_TRUE(refined.mesh.rim_values == plain.rim_values);
  EXPECT_TRUE(refined.mesh.cut == plain.cut);
  // The region without values is left out in coarse cells, not split down
  // to the finest ones: fewer leaves left out than cut along the rim.
  EXPECT_LT(refined.outcome.swept.left_out, refined.outcome.swept.cut);
}

// The writer shows the figure of every grid cell once, in sweep order and
// counted one by one, and a line end after every row, however many bands
// refine the rows.
class SweepOrderProgress final : public ProgressSink {
 public:
  void Begin(std::uint64_t cells) override { begun = cells; }
  void ShowFigure(int figure, std::uint64_t cells_done) override {
    EXPECT_GE(figure, last_figure);
    EXPECT_EQ(cells_done, last_done + 1);
    last_figure = figure;
    last_done = cells_done;
  }
  void EndRow() override {
    EXPECT_EQ(last_done, begun / 8 * ++rows) << "a row's end before its last cell";
  }
  void ShowDone() override {}

  std::uint64_t begun = 0, last_done = 0, rows = 0;
  int last_figure = 0;
};

TEST(RefineGrid, ShowsEachGridCellsFigureInSweepOrderOnAnyThreads) {
  for (const unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    GridPlan grid;
    Extended low = -2, high = 2;
    ASSERT_FALSE(PlanGrid(low, low, high, high, 8, 8, &grid));
    const CompiledFormula formula = CompileFormula("1/(1+100*(x*x+z*z))");
    RecordingMesh mesh;
    OutputChannel out;
    SweepOrderProgress progress;
    const SweepSetup setup{formula, grid, mesh, threads, false};
    const RefineOutcome outcome = RefineGrid(setup, {5, kDefaultTolerance}, out, progress);
    EXPECT_GT(outcome.swept.cells, 64u);
    EXPECT_EQ(progress.begun, 64u);
    EXPECT_EQ(progress.last_done, 64u);
    EXPECT_EQ(progress.rows, 8u);
    EXPECT_GE(progress.last_figure, 87);
  }
}

}  // namespace
}  // namespace hillcast
