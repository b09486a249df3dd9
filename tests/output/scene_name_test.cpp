#include "output/output_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace hillcast {
namespace {

TEST(SceneNameTest, AcceptsIdentifiersPovRayLeavesFree) {
  for (const std::string name :
       {"demo", "_a", "_", "Red", "Black", "Gray50", "scene1", "image_width", "Union", "UNION", "X",
        "unions", "surf_01", "abcdefgh", "Colors", "color_s", "shapes1"}) {
    const auto problem = CheckSceneName(name);
    EXPECT_FALSE(problem.has_value()) << name << ": " << *problem;
  }
}

struct Refusal {
  std::string name;
  std::string message;
};

TEST(SceneNameTest, RefusesNamesThatBreakTheFilesOrTheScene) {
  const std::vector<Refusal> cases = {
      {"", "the scene name is empty; type a name that does not begin with \".\""},
      {"a b", "a blank cannot stand in a scene name; use letters, digits and \"_\""},
      {" demo", "a blank cannot stand in a scene name; use letters, digits and \"_\""},
      {"my-scene", "\"-\" cannot stand in a scene name; use letters, digits and \"_\""},
      {"a\"b", "\"\"\" cannot stand in a scene name; use letters, digits and \"_\""},
      {"../up", "\".\" cannot stand in a scene name; use letters, digits and \"_\""},
      {"out/x", "\"/\" would write outside the current directory; use letters, digits and \"_\""},
      {"a\\b", "\"\\\" would write outside the current directory; use letters, digits and \"_\""},
      {"caf\xE9", "character code 233 cannot stand in a scene name; use letters, digits and \"_\""},
      {"a\tb", "character code 9 cannot stand in a scene name; use letters, digits and \"_\""},
      {"1abc", "a scene name cannot begin with a digit"},
      {"9", "a scene name cannot begin with a digit"},
      {"union", "\"union\" is a word POV-Ray reserves; choose another scene name"},
      {"x", "\"x\" is a word POV-Ray reserves; choose another scene name"},
      {"aa_level", "\"aa_level\" is a word POV-Ray reserves; choose another scene name"},
      {"yes", "\"yes\" is a word POV-Ray reserves; choose another scene name"},
      {"red", "\"red\" is a word POV-Ray reserves; choose another scene name"},
      {"White", "\"White\" is the colour the scene is drawn in; choose another scene name"},
      {"CH2RGB", "\"CH2RGB\" is a macro of colors.inc; choose another scene name"},
      {"CRGB2HSV", "\"CRGB2HSV\" is a macro of colors.inc; choose another scene name"},
      {"colors", "\"colors.inc\" would hide POV-Ray's own file; choose another scene name"},
      {"textures", "\"textures.inc\" would hide POV-Ray's own file; choose another scene name"},
      {"finish", "\"finish.inc\" would hide POV-Ray's own file; choose another scene name"},
  };
  for (const Refusal& c : cases) {
    const auto problem = CheckSceneName(c.name);
    ASSERT_TRUE(problem.has_value()) << c.name;
    EXPECT_EQ(*problem, c.message) << c.name;
  }
}

// Every include file installed with POV-Ray (Debian's povray-includes) would
// be hidden by a NAME.inc of the same name in the scene's folder.
TEST(SceneNameTest, RefusesTheNameOfEveryStandardIncludeFile) {
  const std::filesystem::path folder = "/usr/share/povray-3.7/include";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << folder << " is not installed";
  int names = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".inc") continue;
    const std::string name = entry.path().stem().string();
    ++names;
    const auto problem = CheckSceneName(name);
    ASSERT_TRUE(problem.has_value()) << name;
    EXPECT_EQ(*problem,
              "\"" + name + ".inc\" would hide POV-Ray's own file; choose another scene name");
  }
  EXPECT_EQ(names, 39);
}

}  // namespace
}  // namespace hillcast
