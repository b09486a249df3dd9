// --format heightfield: POV-Ray's own height field, NAME.inc naming the
// 16-bit greyscale NAME_h.png of the corner heights. POV-Ray renders it as
// it renders the mesh2 of the same grid, within 1 % of the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "job/batch_tool.h"
#include "temp_dir.h"

namespace hillcast::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::uint32_t BigEndian32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// The samples of a binary PPM as POV-Ray writes it (+FP, 8 bits, a comment
// in its head): the last width x height x 3 bytes.
std::string PpmSamples(const std::string& ppm) {
  constexpr std::size_t kSize = 320 * 240 * 3;
  return ppm.size() < kSize ? std::string() : ppm.substr(ppm.size() - kSize);
}

TEST(HeightField, WritesTheSceneTheIncludeFileAndTheSixteenBitPicture) {
  TempDir dir;
  const CommandResult r =
      RunBatch("x*x+z", "-1", "-1", "1", "2", "6", "4", "hf", "--format heightfield");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Entries(), (std::vector<std::string>{"hf.inc", "hf.pov", "hf_h.png"}));
  // The lowest height -1 (x = 0, z = -1), the highest 3: 65536 steps of 4 / 65535.
  EXPECT_NE(r.output.find("hf.pov, hf.inc, hf_h.png: 24 cells, 48 triangles, 35 vertices, "),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find(", heights in 65536 steps of 0.000061036\n"), std::string::npos)
      << r.output;
  const std::string inc = ReadFile("hf.inc");
  EXPECT_NE(inc.find("#declare hf=\r\nheight_field\r\n{\r\n\tpng \"hf_h.png\"\r\n\tsmooth\r\n"
                     "\tscale <2.000000000, 4.000000000, 3.000000000>\r\n"
                     "\ttranslate <-1.000000000, -1.000000000, -1.000000000>\r\n}\r\n"),
            std::string::npos)
      << inc;
  EXPECT_NE(ReadFile("hf.pov").find("#include \"hf.inc\""), std::string::npos);
  const std::string png = ReadFile("hf_h.png");
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(BigEndian32(png, 16), 7u);  // corners along x
  EXPECT_EQ(BigEndian32(png, 20), 5u);  // along z
  EXPECT_EQ(png[24], 16);               // bits per sample
  EXPECT_EQ(png[25], 0);                // greyscale
}

// The scale and the place keep seven significant digits of the field's
// extent along each axis however small it is: nine places wrote a field
// under 0.0000000005 high, or a grid as narrow, with a scale of 0, which
// POV-Ray changes to 1 ("Illegal Value: Scale Y by 0.0. Changed to 1.0"),
// drawing a surface 1e-10 high 1 high. Below 18 places they take POV-Ray's
// exponent form, which it parses without a warning.
TEST(HeightField, TheScaleAndPlaceCarryTinyExtents) {
  struct Case {
    const char *formula, *x1, *z1, *x2, *z2, *lines;
  } cases[] = {
      {"x*0.0000000001", "-1", "-1", "1", "1",
       "\tscale <2.000000000, 0.0000000002000000, 2.000000000>\r\n"
       "\ttranslate <-1.000000000, -0.0000000001000000, -1.000000000>\r\n"},
      {"x+z", "0.00000000001", "-0.00000000001", "0.00000000003", "0.00000000001",
       "\tscale <0.00000000002000000, 0.00000000004000000, 0.00000000002000000>\r\n"
       "\ttranslate <0.00000000001000000, 0.00000000000000000, -0.00000000001000000>\r\n"},
      {"x*0.0000000000000000000001", "-1", "-1", "1", "1",
       "\tscale <2.000000000, 2.000000000e-22, 2.000000000>\r\n"
       "\ttranslate <-1.000000000, -1.000000000e-22, -1.000000000>\r\n"},
      // From 0.001 up the nine places carry it, as they always did.
      {"x*0.001", "-1", "-1", "1", "1",
       "\tscale <2.000000000, 0.002000000, 2.000000000>\r\n"
       "\ttranslate <-1.000000000, -0.001000000, -1.000000000>\r\n"},
  };
  const bool povray = RunCommand("command -v povray").status == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    TempDir dir;
    const CommandResult r =
        RunBatch(c.formula, c.x1, c.z1, c.x2, c.z2, "2", "2", "hf", "--format heightfield");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string inc = ReadFile("hf.inc");
    EXPECT_NE(inc.find(c.lines), std::string::npos) << inc;
    if (!povray) continue;
    const CommandResult parse = RunCommand("povray +Ihf.pov +W8 +H6 -D -GA +O/dev/null");
    EXPECT_EQ(parse.status, 0) << parse.output;
    EXPECT_EQ(parse.output.find("Illegal"), std::string::npos) << parse.output;
  }
}

TEST(HeightField, RefusesHolesAndASolid) {
  struct Case {
    const char *options, *message;
  } cases[] = {
      {"--format heightfield --holes",
       "--holes: --format heightfield has no holes: every cell is in it; give another format"},
      {"--format heightfield --solid -9", "--solid: give --format obj, ply, stl or gltf with it"},
      {"--format heightfield --clip 0,1",
       "--clip: --format heightfield has no holes, and a clipped surface has them; give another "
       "format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TempDir dir;
    const CommandResult r = RunBatch("x", "-1", "-1", "1", "1", "2", "2", "hf", c.options);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_TRUE(Entries().empty());
  }
}

// The same grid as a mesh2 and as a height field, in the fitted scene, at
// 320 x 240: the pictures differ in at most 1 % of the pixels (by more than
// 16 of 255 in a channel); here both on a tilted wave and on a bowl.
TEST(HeightField, PovRayDrawsItAsTheMesh2OfTheGrid) {
  if (RunCommand("command -v povray").status != 0) GTEST_SKIP() << "no POV-Ray";
  struct Case {
    const char *formula, *x1, *z1, *x2, *z2;
  } cases[] = {
      {"sin(x)*cos(z)+x/2", "-3", "-2", "3", "4"},
      {"x*x+z*z", "-1", "-1", "1", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    TempDir dir;
    std::string pictures[2];
    int n = 0;
    for (const char* format : {"mesh2", "heightfield"}) {
      const std::string name = format == std::string("mesh2") ? "m" : "h";
      const CommandResult r = RunBatch(
          c.formula, c.x1, c.z1, c.x2, c.z2, "60", "60", name,
          std::string("--scene fit --normals unit --decimals 6 --quiet --format ") + format);
      ASSERT_EQ(r.status, 0) << r.output;
      const CommandResult povray =
          RunCommand("povray +I" + name + ".pov +O" + name + ".ppm +FP +W320 +H240 -D +A -V");
      ASSERT_EQ(povray.status, 0) << povray.output;
      pictures[n++] = PpmSamples(ReadFile(name + ".ppm"));
    }
    ASSERT_EQ(pictures[0].size(), 320u * 240u * 3u);
    ASSERT_EQ(pictures[1].size(), pictures[0].size());
    std::size_t differing = 0, background = 0;
    for (std::size_t p = 0; p < pictures[0].size(); p += 3) {
      int most = 0;
      for (int k = 0; k < 3; ++k) {
        most = std::max(most, std::abs(static_cast<unsigned char>(pictures[0][p + k]) -
                                       static_cast<unsigned char>(pictures[1][p + k])));
      }
      if (most > 16) ++differing;
      if (pictures[0].compare(p, 3, pictures[0], 0, 3) == 0) ++background;
    }
    // The surface fills a good part of the picture, so that the share says something.
    EXPECT_LT(background, 320u * 240u * 9 / 10);
    EXPECT_LE(differing, 320u * 240u / 100) << differing << " pixels differ";
  }
}

}  // namespace
}  // namespace hillcast::testing
