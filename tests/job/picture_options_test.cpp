// The picture options on the command line: what --pretty stands for, what
// wins, what is refused; the defaults write what they always wrote.
#include <gtest/gtest.h>

#include <string>

#include "job/batch_tool.h"
#include "temp_dir.h"

namespace hillcast::testing {
namespace {

CommandResult RunWith(const std::string& name, const std::string& options) {
  return RunBatch("2*sin(x)+z^2", "-1", "-1", "1", "1", "12", "12", name, "--quiet " + options);
}

std::string Files(const std::string& name) {
  return ReadFile(name + ".pov") + "\n--\n" + ReadFile(name + ".inc");
}

TEST(PictureOptions, PrettyIsTheFourOptionsAndWhatIsGivenBesidesItWins) {
  TempDir dir;
  struct Case {
    const char* a;
    const char* b;
  } same[] = {
      {"--pretty", "--normals unit --decimals auto --format mesh2 --scene fit"},
      {"--decimals 3 --pretty", "--pretty --decimals=3"},
      {"--pretty --format union", "--normals unit --decimals auto --scene fit"},
      {"--normals computed --decimals 2 --format union --scene fixed", ""},
  };
  for (const Case& c : same) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    ASSERT_EQ(RunWith("a", c.a).status, 0);
    ASSERT_EQ(RunWith("a2", c.b).status, 0);
    std::string files_b = Files("a2");
    std::string files_a = Files("a");
    // The names differ; everything else is the same.
    for (std::string* f : {&files_a, &files_b}) {
      for (std::size_t p; (p = f->find("a2")) != std::string::npos;) f->replace(p, 2, "a");
    }
    EXPECT_EQ(files_a, files_b);
  }
}

TEST(PictureOptions, TheFourChangeOnlyWhatTheyName) {
  TempDir dir;
  ASSERT_EQ(RunWith("plain", "").status, 0);
  ASSERT_EQ(RunWith("unit", "--normals unit").status, 0);
  ASSERT_EQ(RunWith("fit", "--scene fit").status, 0);
  ASSERT_EQ(RunWith("meshed", "--format mesh2").status, 0);
  auto without_name = [](std::string text, const std::string& name) {
    for (std::size_t p; (p = text.find(name)) != std::string::npos;)
      text.replace(p, name.size(), "N");
    return text;
  };
  EXPECT_EQ(without_name(ReadFile("unit.pov"), "unit"),
            without_name(ReadFile("plain.pov"), "plain"));
  EXPECT_NE(ReadFile("unit.inc"), without_name(ReadFile("plain.inc"), "plain"));
  EXPECT_EQ(without_name(ReadFile("fit.inc"), "fit"), without_name(ReadFile("plain.inc"), "plain"));
  EXPECT_NE(ReadFile("fit.pov").find("#version 3.7;\r\nglobal_settings { assumed_gamma 1.0 }"),
            std::string::npos);
  EXPECT_EQ(without_name(ReadFile("meshed.pov"), "meshed"),
            without_name(ReadFile("plain.pov"), "plain"));
  EXPECT_NE(ReadFile("meshed.inc")
                .find("#declare meshed=\r\nmesh2\r\n{\r\n\tvertex_vectors\r\n\t{\r\n\t\t313,"),
            std::string::npos);
}

TEST(PictureOptions, RefusesWhatTheyCannotUse) {
  TempDir dir;
  struct Case {
    const char* options;
    const char* message;
  } cases[] = {
      {"--normals long", "--normals: give computed or unit"},
      {"--format mesh", "--format: give union, mesh2, obj, ply, stl, gltf or heightfield"},
      {"--scene nice", "--scene: give fixed or fit"},
      {"--decimals automatic", "--decimals: give a whole number from 1 to 18, or auto"},
      {"--render 640", "--render: give the picture size as WIDTHxHEIGHT"},
      {"--render 0x480", "--render: give the picture size as WIDTHxHEIGHT"},
      {"--holes=yes", "--holes takes no value"},
      {"--pretty=1", "--pretty takes no value"},
      {"--height-scale 2", "--height-scale: only the fitted scene scales heights"},
      {"--pretty --scene fixed --height-scale 2",
       "--height-scale: only the fitted scene scales heights"},
      {"--pretty --height-scale 0", "--height-scale: give auto, true or a factor above 0"},
      {"--pretty --height-scale -3", "--height-scale: give auto, true or a factor above 0"},
      {"--pretty --height-scale tall", "--height-scale: give auto, true or a factor above 0"},
      {"--pretty --height-scale 1e300",
       "--height-scale: the factor must lie between 3e-39 and 1.7e38"},
      {"--pretty --height-scale 1e-300",
       "--height-scale: the factor must lie between 3e-39 and 1.7e38"},
      // The exchange formats write no scene: the factor would be dropped.
      {"--pretty --format obj --height-scale 2",
       "--height-scale: --format obj writes no POV-Ray scene, and only the fitted scene scales "
       "heights; give union, mesh2 or heightfield"},
      {"--format gltf --height-scale 2", "--height-scale: --format gltf writes no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const CommandResult r = RunWith("refused", c.options);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists("refused.pov"));
  }
}

TEST(PictureOptions, TheSummarySaysHowManyCellsWereLeftOut) {
  TempDir dir;
  const CommandResult whole = RunBatch("x*z", "-1", "-1", "1", "1", "4", "4", "whole", "--holes");
  ASSERT_EQ(whole.status, 0) << whole.output;
  EXPECT_NE(whole.output.find(": 16 cells, 64 triangles, "), std::string::npos) << whole.output;
  EXPECT_NE(whole.output.find(" s, 0 cells cut, 0 cells left out\n"), std::string::npos)
      << whole.output;
  // ln(x) has no value for x <= 0: the two columns of x < 0 are left out,
  // the column whose low corners lie at x = 0 is cut along them (at two
  // decimals the cut's slivers along the rim are written alike and left out:
  // four triangles a cell), the last is whole.
  const CommandResult half = RunBatch("ln(x)", "-1", "-1", "1", "1", "4", "4", "half", "--holes");
  ASSERT_EQ(half.status, 0) << half.output;
  EXPECT_NE(half.output.find(": 8 cells, 32 triangles, "), std::string::npos) << half.output;
  EXPECT_NE(half.output.find(" s, 4 cells cut, 8 cells left out\n"), std::string::npos)
      << half.output;
}

// The fitted scene says how it scaled the heights, in the summary line and
// in NAME.pov, and the factor written is the one applied.
TEST(PictureOptions, TheHeightScaleIsToldWhereItIsApplied) {
  TempDir dir;
  struct Case {
    const char* formula;
    const char* options;
    const char* factor;
  } cases[] = {
      {"0.001*sin(10*x)", "", "250"},  // stretched to a quarter of the side
      {"x*1000000", "", "0.000001"},   // squeezed to the side
      {"x*x+z*z", "", "1"},            // true to scale
      {"0.001*sin(10*x)", "--height-scale true", "1"},
      {"x*x+z*z", "--height-scale 3", "3"},
      // A height field holds its heights in full: the scene framed them at
      // the run's 2 decimals, all 0, and showed one flat tone at x 1.
      {"0.001*sin(10*x)", "--format heightfield --decimals 2", "250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + " " + c.options);
    // Over 0..1 x*1000000 has a range of 10^6 exactly; -1..1 elsewhere.
    const bool unit = std::string(c.formula) == "x*1000000";
    const CommandResult r = RunBatch(c.formula, unit ? "0" : "-1", unit ? "0" : "-1", "1", "1",
                                     "40", "40", "scaled", std::string("--pretty ") + c.options);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(std::string(", heights x ") + c.factor + "\n"), std::string::npos)
        << r.output;
    const std::string scene = ReadFile("scaled.pov");
    EXPECT_NE(scene.find(std::string("\r\n// heights x ") + c.factor + "\r\n"), std::string::npos);
    const std::size_t at = scene.find("\tscale <1, ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_DOUBLE_EQ(std::stod(scene.substr(at + 11)), std::stod(c.factor));
  }
}

}  // namespace
}  // namespace hillcast::testing
