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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AutoDecimals(Stored(c.x_step), Stored(c.z_step), c.normals), c.decimals) << c.name;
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

// Every corner of the box, seen from the camera, lies inside a 4:3 view.
void ExpectWholeBoxInView(const SurfaceBox& box) {
  const FittedView v = FitView(box, 4);
  const Vec f{v.look_at.x - v.camera.x, v.look_at.y - v.camera.y, v.look_at.z - v.camera.z};
  const Extended fl = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
  const Vec fw{f.x / fl, f.y / fl, f.z / fl};
  const Extended rl = std::sqrt(fw.z * fw.z + fw.x * fw.x);
  const Vec right{fw.z / rl, 0, -fw.x / rl};
  const Vec up{fw.y * right.z - fw.z * right.y, fw.z * right.x - fw.x * right.z,
               fw.x * right.y - fw.y * right.x};
  for (int i = 0; i < 8; ++i) {
    const Vec p{i & 1 ? box.x2 : box.x1, (i & 2 ? box.high : box.low) * v.height_scale,
                i & 4 ? box.z2 : box.z1};
    const Vec q{p.x - v.camera.x, p.y - v.camera.y, p.z - v.camera.z};
    const Extended depth = q.x * fw.x + q.y * fw.y + q.z * fw.z;
    ASSERT_GT(depth, 0);
    const Extended sx = (q.x * right.x + q.y * right.y + q.z * right.z) / depth * v.lens;
    const Extended sy = (q.x * up.x + q.y * up.y + q.z * up.z) / depth * v.lens;
    EXPECT_LE(std::fabs(sx), 0.5L * 4 / 3) << "corner " << i;
    EXPECT_LE(std::fabs(sy), 0.5L) << "corner " << i;
  }
}

TEST(FittedView, FramesTheBoxFlatTallOrTiny) {
  struct Case {
    const char* name;
    SurfaceBox box;
    Extended height_scale;
  } cases[] = {
      {"bowl: heights as wide as the ranges, scaled to 3/4", {-1, 1, -1, 1, 0, 2}, 0.75L},
      {"saddle: heights twice the width", {-2, 2, -2, 2, -4, 4}, 0.375L},
      {"gentle: true to scale", {-4, 4, -4, 4, -1, 1}, 1},
      {"plane far from the origin", {100, 101, -3, -2, 50, 50.5L}, 1},
      {"flat", {-1, 1, -1, 1, 3, 3}, 1},
      {"narrow in z", {-10, 10, 0, 0.01L, -1, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(static_cast<double>(FitView(c.box, 4).height_scale),
                static_cast<double>(c.height_scale), 1e-12);
    ExpectWholeBoxInView(c.box);
  }
  // Numbers fine enough for the box: a thousandth of its size at least.
  EXPECT_EQ(SceneDecimals({-1, 1, -1, 1, 0, 2}, 2), 3);
  EXPECT_EQ(SceneDecimals({-100, 100, -1, 1, 0, 2}, 2), 2);
  EXPECT_EQ(SceneDecimals({0, 0.01L, 0, 0.01L, 0, 0}, 2), 5);
  EXPECT_EQ(SceneDecimals({0, 0.01L, 0, 0.01L, 0, 0}, 6), 6);
  EXPECT_EQ(SceneDecimals({3, 3, 3, 3, 0, 0}, 2), 2);  // a point: nothing to place
  // A flat surface takes the middle of the colour map, with a span of 1.
  const FittedView flat = FitView({-1, 1, -1, 1, 3, 3}, 2);
  EXPECT_EQ(flat.colour_span, 1);
  EXPECT_EQ(flat.colour_low, 2.5L);
}

}  // namespace
}  // namespace hillcast
