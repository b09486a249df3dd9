// The parts of the picture options: the decimals rule, unit normals, the
// mesh2 layout and its spill files, the fitted view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "output/files/spill_file.h"
#include "output/numbers/auto_decimals.h"
#include "output/numbers/point_text.h"
#include "output/povray/fitted_scene.h"
#include "output/povray/mesh2_file.h"
#include "output_channel_test_peer.h"
#include "temp_dir.h"

namespace hillcast {
namespace {

using testing::ReadFile;
using testing::TempDir;

Extended Stored(const char* text) { return Real6::Store(std::strtold(text, nullptr)).value(); }

TEST(AutoDecimals, FollowsTheSmallerStepAndTheNormals) {
  struct Case {
    const char* name;
    const char* x_step;
    const char* z_step;
    NormalLength normals;
    int decimals;
    Extended height_range = 0;  // as probed
    bool rims = false;          // --holes or --clip
  } cases[] = {
      {"-1..1 in 40 cells: a hundredth of 0.05", "0.05", "0.05", NormalLength::kUnit, 4},
      {"-1..1 in 400 cells", "0.005", "0.005", NormalLength::kUnit, 5},
      {"the smaller step decides", "0.4", "0.005", NormalLength::kUnit, 5},
      {"-8..8 in 40 cells", "0.4", "0.4", NormalLength::kUnit, 3},
      {"coarse cells: unit normals still need 3", "200", "200", NormalLength::kUnit, 3},
      {"normals as computed are 4 x 0.05 x 0.05 long", "0.05", "0.05", NormalLength::kAsComputed,
       5},
      {"coarse cells, long normals: at least 2", "200", "200", NormalLength::kAsComputed, 2},
      {"cells of 1e-12, stored a hair below it", "1e-12", "1e-12", NormalLength::kUnit, 15},
      {"tiny cells: at most 18", "1e-17", "1e-17", NormalLength::kUnit, 18},
      {"heights over 0.002: 8000 units of 1e-7 (2000 with the margin)", "0.05", "0.05",
       NormalLength::kUnit, 7, 0.002L},
      {"heights over 2: the steps decide", "0.05", "0.05", NormalLength::kUnit, 4, 2},
      {"heights over 0.0016: 1e-7 is one 16000th", "0.4", "0.4", NormalLength::kUnit, 7, 0.0016L},
      {"heights over 1e-20: at most 18", "0.05", "0.05", NormalLength::kUnit, 18, 1e-20L},
      // A rim point rounded by 0.707 x 1e-5 stays within 1/1000 of 0.05;
      // by 0.707 x 1e-4 it did not.
      {"rims of -1..1 in 40 cells: within a thousandth of 0.05", "0.05", "0.05",
       NormalLength::kUnit, 5, 2, true},
      {"rims: 0.707 x 1e-4 is a thousandth of 0.0707", "0.0708", "0.0708", NormalLength::kUnit, 4,
       0, true},
      {"rims: the smaller step decides", "0.4", "0.005", NormalLength::kUnit, 6, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AutoDecimals(Stored(c.x_step), Stored(c.z_step), c.normals, c.height_range, c.rims),
              c.decimals)
        << c.name;
  }
}

std::string NormalText(const Vector3& n, int decimals, NormalLength length) {
  char text[kTripleTextCapacity];
  return std::string(text, FormatNormal(n, decimals, length, text));
}

TEST(UnitNormals, KeepTheDirectionAtLengthOne) {
  struct Case {
    Vector3 normal;
    int decimals;
    const char* as_computed;
    const char* unit;
  } cases[] = {
      {{3, -4, 0}, 2, "<3.00, -4.00, 0.00>", "<0.60, -0.80, 0.00>"},
      // Tiny normals: scaled by a power of ten as computed, to 1 as unit.
      {{0, -0.0016, 0.0012}, 2, "<0.00, -1.60, 1.20>", "<0.00, -0.80, 0.60>"},
      {{1e-30L, -1e-30L, 0}, 3, "<1.000, -1.000, 0.000>", "<0.707, -0.707, 0.000>"},
      {{0, 0, 0}, 2, "<0.00, 0.00, 0.00>", "<0.00, 0.00, 0.00>"},  // no direction to keep
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalText(c.normal, c.decimals, NormalLength::kAsComputed), c.as_computed);
    EXPECT_EQ(NormalText(c.normal, c.decimals, NormalLength::kUnit), c.unit);
  }
  const Vector3 u = UnitLength({1e38L, 1e38L, -1e38L});  // no overflow on the way
  EXPECT_NEAR(static_cast<double>(u.x * u.x + u.y * u.y + u.z * u.z), 1.0, 1e-15);
}

// Walking the cells in sweep order and numbering the points each brings
// gives exactly the indices the faces use: every point once, none skipped.
TEST(Mesh2Layout, NumbersEveryCornerAndCentreOnceInTheOrderTheSweepMeetsThem) {
  for (const auto& [columns, rows] :
       {std::pair{1, 1}, std::pair{2, 2}, std::pair{5, 3}, std::pair{1, 4}, std::pair{4, 1}}) {
    SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
    std::uint64_t next = 0;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const std::uint64_t index[5] = {
            Mesh2CornerIndex(columns, r, c), Mesh2CornerIndex(columns, r, c + 1),
            Mesh2CornerIndex(columns, r + 1, c), Mesh2CornerIndex(columns, r + 1, c + 1),
            Mesh2CentreIndex(columns, r, c)};
        int samples[5];
        const int n = Mesh2NewPoints(r, c, samples);
        for (int i = 0; i < n; ++i) ASSERT_EQ(index[samples[i]], next++) << r << ", " << c;
        for (const std::uint64_t i : index) ASSERT_LT(i, next);  // none still to come
      }
    }
    EXPECT_EQ(next, Mesh2VertexCount(columns, rows));
  }
  char text[kMesh2CellCapacity];
  // 2 x 2: cell (1, 1) has corners 3, 6, 9, 11 and centre 12, fanned as the
  // union: (0,1,c) (1,3,c) (3,2,c) (2,0,c).
  EXPECT_EQ(std::string(text, FormatMesh2Cell(2, 1, 1, text)),
            "\t\t<3, 6, 12>,\r\n\t\t<6, 11, 12>,\r\n\t\t<11, 9, 12>,\r\n\t\t<9, 3, 12>,\r\n");
}

TEST(Mesh2Layout, WritesTheThreeBlocksWithTheirCounts) {
  TempDir dir;
  {
    OutputChannel out;
    OutputChannelTestPeer::OpenPlain(out, "one.inc");
    WriteMesh2Head(out, "x+z", "one", 5);
    SpillFile normals("the normals"), faces("the faces");
    char text[kMesh2EntryCapacity];
    const Vector3 points[5] = {{0, 0, 0}, {1, 1, 0}, {0, 1, 1}, {1, 2, 1}, {0.5L, 1, 0.5L}};
    for (int i = 0; i < 5; ++i) {
      out.WriteBytes(text, FormatMesh2Vertex(points[i], 2, text));
      normals.Append(
          std::string_view(text, FormatMesh2Normal({-1, 1, -1}, 2, NormalLength::kUnit, text)));
    }
    char cell[kMesh2CellCapacity];
    faces.Append(std::string_view(cell, FormatMesh2Cell(1, 0, 0, cell)));
    WriteMesh2Tail(out, 5, normals, 4, faces);
    out.CloseOutput();
    out.CheckOutput();
  }
  const std::string n = "\t\t<-0.58, 0.58, -0.58>,\r\n";
  EXPECT_EQ(
      ReadFile("one.inc"),
      "// This scene was created using Quorvath`s HILLCAST 2.1\r\n// formula: x+z\r\n\r\n"
      "#declare one=\r\nmesh2\r\n{\r\n\tvertex_vectors\r\n\t{\r\n\t\t5,\r\n"
      "\t\t<0.00, 0.00, 0.00>,\r\n\t\t<1.00, 1.00, 0.00>,\r\n\t\t<0.00, 1.00, 1.00>,\r\n"
      "\t\t<1.00, 2.00, 1.00>,\r\n\t\t<0.50, 1.00, 0.50>,\r\n\t}\r\n"
      "\tnormal_vectors\r\n\t{\r\n\t\t5,\r\n" +
          n + n + n + n + n +
          "\t}\r\n"
          "\tface_indices\r\n\t{\r\n\t\t4,\r\n"
          "\t\t<0, 1, 4>,\r\n\t\t<1, 3, 4>,\r\n\t\t<3, 2, 4>,\r\n\t\t<2, 0, 4>,\r\n\t}\r\n}\r\n");
}

TEST(SpillFile, GivesBackWhatOutgrowsItsBufferInOrderAndLeavesNoName) {
  TempDir dir;
  SpillFile spill("the test");
  std::string expected;
  for (int i = 0; i < 300000; ++i) {
    const std::string line = std::to_string(i) + ",\r\n";
    spill.Append(line);
    expected += line;
  }
  EXPECT_EQ(spill.size(), expected.size());
  {
    OutputChannel out;
    OutputChannelTestPeer::OpenPlain(out, "whole.txt");
    out.WriteString("head ");
    spill.CopyTo(out);
    out.CloseOutput();
    out.CheckOutput();
  }
  EXPECT_EQ(ReadFile("whole.txt"), "head " + expected);
  int names = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names += entry.path().filename() != "whole.txt";
  }
  EXPECT_EQ(names, 0);
}

// The boxes of points sampled on an n x n grid over [lo, hi]^2: each point
// its own box, as the outline of a grid of fewer points than blocks holds.
std::vector<OutlineBox> SampledBoxes(double (*f)(double, double), double lo, double hi, int n,
                                     double x_scale = 1) {
  std::vector<OutlineBox> boxes;
  for (int i = 0; i <= n; ++i) {
    for (int k = 0; k <= n; ++k) {
      const double x = (lo + (hi - lo) * i / n) * x_scale, z = lo + (hi - lo) * k / n;
      OutlineBox b;
      b.Include(x, f(x, z), z);
      boxes.push_back(b);
    }
  }
  return boxes;
}

// Every corner of every box lies inside the picture within kFill, centred,
// and the binding side is filled to kFill, at every aspect.
void ExpectFramed(const std::vector<OutlineBox>& boxes, const FittedView& v) {
  for (const Extended aspect : {4.0L / 3, 1.0L, 16.0L / 9, 1.0L / 3, 3.0L}) {
    SCOPED_TRACE(static_cast<double>(aspect));
    Extended left = 1, right = -1, low = 1, high = -1;
    for (const OutlineBox& b : boxes) {
      for (int i = 0; i < 8; ++i) {
        const Vec p{i & 1 ? b.x_high : b.x_low, (i & 2 ? b.y_high : b.y_low) * v.height_scale,
                    i & 4 ? b.z_high : b.z_low};
        const Vec q{(p.x - v.centre.x) * v.unit, (p.y - v.centre.y) * v.unit,
                    (p.z - v.centre.z) * v.unit};
        Extended x = 0, y = 0;
        ASSERT_TRUE(ProjectInPicture(v, q, aspect, &x, &y));
        left = std::min(left, x), right = std::max(right, x);
        low = std::min(low, y), high = std::max(high, y);
      }
    }
    const Extended edge = kFill / 2 + 1e-9L;
    EXPECT_GE(left, -edge);
    EXPECT_LE(right, edge);
    EXPECT_GE(low, -edge);
    EXPECT_LE(high, edge);
    EXPECT_GE(std::max(right - left, high - low), kFill - 0.005L) << "the view is too large";
    EXPECT_NEAR(static_cast<double>(left + right), 0, 0.01) << "not centred across";
    EXPECT_NEAR(static_cast<double>(low + high), 0, 0.01) << "not centred up";
  }
}

TEST(FittedView, FramesTheSilhouetteAtEveryAspect) {
  struct Case {
    const char* name;
    std::vector<OutlineBox> boxes;
    Extended height_scale;
  } cases[] = {
      {"bowl", SampledBoxes([](double x, double z) { return x * x + z * z; }, -1, 1, 20), 1},
      {"saddle", SampledBoxes([](double x, double z) { return x * x - z * z; }, -2, 2, 20), 1},
      {"small ripples, stretched",
       SampledBoxes([](double x, double) { return 0.001 * std::sin(10 * x); }, -1, 1, 40), 250},
      {"a steep plane, squeezed", SampledBoxes([](double x, double) { return x * 1e6; }, 0, 1, 10),
       1e-6L},
      {"far from the origin",
       SampledBoxes([](double x, double z) { return 1e6 + x + z; }, 1e6, 1e6 + 1, 10), 1},
      {"a line along z", SampledBoxes([](double, double z) { return z; }, -2, 2, 10, 0), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FittedView v = FitView(c.boxes, {});
    EXPECT_NEAR(static_cast<double>(v.height_scale / c.height_scale), 1, 0.01);
    ExpectFramed(c.boxes, v);
  }
  // Nothing to frame: a point, or no point at all, still gives a view.
  OutlineBox point;
  point.Include(-2, 0, 0);
  for (const std::vector<OutlineBox>& boxes :
       {std::vector<OutlineBox>{point}, std::vector<OutlineBox>{}}) {
    const FittedView v = FitView(boxes, {});
    EXPECT_GT(v.view_width, 0);
    EXPECT_GT(v.view_height, 0);
    const Vec d{v.look_at.x - v.camera.x, v.look_at.y - v.camera.y, v.look_at.z - v.camera.z};
    EXPECT_NEAR(static_cast<double>(d.x * d.x + d.y * d.y + d.z * d.z), 1, 1e-9);
    EXPECT_EQ(v.colour_span, 1);  // flat: the middle of the map
  }
}

TEST(FittedView, ScalesHeightsByTheRuleOrAsAsked) {
  struct Case {
    Extended range, side, scale;
  } cases[] = {
      {0.002L, 2, 250},       // stretched to a quarter of the side
      {9.87654L, 4, 0.405L},  // squeezed to the side, 3 digits kept
      {1e6L, 1, 1e-6L},       // squeezed
      {1, 2, 1},              // true to scale between
      {0.25L, 2, 1},          // exactly an eighth: not below it
      {4, 2, 1},              // exactly twice: not above it
      {0, 2, 1},              // flat: nothing to stretch
      {1, 0, 1},              // no side
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(static_cast<double>(FitHeightScale(c.range, c.side) / c.scale), 1, 1e-15)
        << c.range << " over " << c.side;
  }
  EXPECT_EQ(ScaleText(250), "250");
  EXPECT_EQ(ScaleText(FitHeightScale(9.87654L, 4)), "0.405");
  EXPECT_EQ(ScaleText(1e-6L), "0.000001");
  EXPECT_EQ(ScaleText(1), "1");
  EXPECT_EQ(ScaleText(2.5e29L), "2.5e29");
  // Given: true to scale, or the factor as given.
  const auto ripples =
      SampledBoxes([](double x, double) { return 0.001 * std::sin(10 * x); }, -1, 1, 40);
  EXPECT_EQ(FitView(ripples, {HeightScaleChoice::kTrue, 0}).height_scale, 1);
  EXPECT_EQ(FitView(ripples, {HeightScaleChoice::kFactor, 7}).height_scale, 7);
  // The colours span the heights written, however small their range.
  const FittedView v = FitView(ripples, {HeightScaleChoice::kTrue, 0});
  Extended low = 1e9, high = -1e9;
  for (const OutlineBox& b : ripples) {
    low = std::min(low, (b.y_low - v.centre.y) * v.unit);
    high = std::max(high, (b.y_high - v.centre.y) * v.unit);
  }
  EXPECT_NEAR(static_cast<double>(v.colour_low), static_cast<double>(low), 1e-12);
  EXPECT_NEAR(static_cast<double>(v.colour_span), static_cast<double>(high - low), 1e-12);
}

// A mesh2 is intersected in its own units, where POV-Ray misses what lies
// nearer than 1e-6 or farther than 1e7 and rays that graze a triangle by less
// than 1e-10: its automatic height factor stays within 1e-8 to 1e8, and a
// view POV-Ray would draw cut or empty gets the warning that says so.
TEST(FittedView, KeepsAMesh2WithinWhatPovRayDraws) {
  const auto wave = [](double amplitude) {
    std::vector<OutlineBox> boxes =
        SampledBoxes([](double x, double) { return std::sin(10 * x); }, -1, 1, 20);
    for (OutlineBox& b : boxes) b.y_low *= amplitude, b.y_high *= amplitude;
    return boxes;
  };
  EXPECT_GT(FitView(wave(1e-12), {}).height_scale, 1e11L);  // the union takes it
  EXPECT_EQ(FitView(wave(1e-12), {}, true).height_scale, kMostOwnUnitsScale);
  EXPECT_EQ(FitView(wave(1e-3), {}, true).height_scale, FitView(wave(1e-3), {}).height_scale);
  const auto steep = SampledBoxes([](double x, double) { return x * 1e12; }, 0, 1e-3, 10);
  EXPECT_EQ(FitView(steep, {}, true).height_scale, kLeastOwnUnitsScale);
  // A factor given is the user's, and told about when POV-Ray misses it.
  EXPECT_EQ(FitView(wave(1e-12), {HeightScaleChoice::kFactor, 1e10L}, true).height_scale, 1e10L);
  struct Case {
    const char* name;
    std::vector<OutlineBox> boxes;
    HeightScaleChoice choice;
    const char* warning;  // the start of its distinctive part, or ""
  } cases[] = {
      {"a bowl", SampledBoxes([](double x, double z) { return x * x + z * z; }, -1, 1, 20), {}, ""},
      {"1e6 across", SampledBoxes([](double x, double z) { return x + z; }, 0, 1e6, 10), {}, ""},
      {"1e7 across",
       SampledBoxes([](double x, double z) { return x + z; }, 0, 1e7, 10),
       {},
       "farther than 1e7"},
      {"1e6 high", SampledBoxes([](double x, double) { return x * 1e6; }, 0, 1, 10), {}, ""},
      {"1e7 high",
       SampledBoxes([](double x, double) { return x * 1e7; }, 0, 1, 10),
       {},
       "farther than 1e7"},
      {"1e-6 across", SampledBoxes([](double x, double z) { return x + z; }, 0, 1e-6, 4), {}, ""},
      {"1e-7 across",
       SampledBoxes([](double x, double z) { return x + z; }, 0, 1e-7, 4),
       {},
       "nearer than 0.000001"},
      {"stretched 1e8", wave(1e-12), {}, ""},
      {"stretched 1e10 as asked",
       wave(1e-12),
       {HeightScaleChoice::kFactor, 1e10L},
       "scaled by less than 1e-9 or more than 1e9"},
      {"squeezed 1e-10 as asked",
       wave(1),
       {HeightScaleChoice::kFactor, 1e-10L},
       "scaled by less than 1e-9 or more than 1e9"},
      {"a line 1e9 long, without triangles",
       SampledBoxes([](double, double z) { return z; }, 0, 1e9, 10, 0),
       {},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string warning = OwnUnitsWarning(FitView(c.boxes, c.choice, true), c.boxes);
    if (*c.warning == '\0') {
      EXPECT_EQ(warning, "");
    } else {
      EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
      EXPECT_NE(warning.find("--format union draws it"), std::string::npos) << warning;
    }
  }
}

}  // namespace
}  // namespace hillcast
