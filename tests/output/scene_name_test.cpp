/*
 * Checks the verdicts of CheckSceneName, where no value means the name is accepted and a value is
 * the message that refuses it. Accepted names, refused names with their exact messages, and the
 * include files of an installed POV-Ray are covered in turn. The refusal table also compares the
 * two uses: a name for POV-Ray files must suit both the file name and the scene, a name for a lone
 * file just the former.
 */
#include "output/output_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace hillcast {
namespace {

// Several names sit next to a refused one: Union and unions beside union, Colors beside colors,
// Red beside red. They show that matching is on whole words and respects case.
TEST(SceneNameTest, AcceptsIdentifiersPovRayLeavesFree) {
  for (const std::string name :
       {"demo", "_a", "_", "Red", "Black", "Gray50", "scene1", "image_width", "Union", "UNION", "X",
        "unions", "surf_01", "abcdefgh", "Colors", "color_s", "shapes1"}) {
    const auto problem = CheckSceneName(name);
    // gtest evaluates the streamed text only on failure, when problem does hold a value.
    EXPECT_FALSE(problem.has_value()) << name << ": " << *problem;
  }
}

struct Refusal {
  std::string name;
  std::string message;
  // Whether a file that goes alone to other programs (NAME.stl) takes the
  // name: it is refused only where it breaks the file name itself.
  bool file_alone_takes_it;
};

TEST(SceneNameTest, RefusesNamesThatBreakTheFilesOrTheScene) {
  // The byte 0xE9 is reported as 233, so characters count as unsigned. The word finish is also a
  // keyword of the scene language, yet its message names finish.inc: the include-file rule takes
  // precedence.
  const std::vector<Refusal> cases = {
      {"", "the scene name is empty; type a name that does not begin with \".\"", false},
      {"a b", "a blank cannot stand in a scene name; use letters, digits and \"_\"", false},
      {" demo", "a blank cannot stand in a scene name; use letters, digits and \"_\"", false},
      {"my-scene", "\"-\" cannot stand in a scene name; use letters, digits and \"_\"", false},
      {"a\"b", "\"\"\" cannot stand in a scene name; use letters, digits and \"_\"", false},
      {"../up", "\".\" cannot stand in a scene name; use letters, digits and \"_\"", false},
      {"out/x", "\"/\" would write outside the current directory; use letters, digits and \"_\"",
       false},
      {"a\\b", "\"\\\" would write outside the current directory; use letters, digits and \"_\"",
       false},
      {"caf\xE9", "character code 233 cannot stand in a scene name; use letters, digits and \"_\"",
       false},
      {"a\tb", "character code 9 cannot stand in a scene name; use letters, digits and \"_\"",
       false},
      {"1abc", "a scene name cannot begin with a digit", true},
      {"9", "a scene name cannot begin with a digit", true},
      {"union", "\"union\" is a word POV-Ray reserves; choose another scene name", true},
      {"x", "\"x\" is a word POV-Ray reserves; choose another scene name", true},
      {"aa_level", "\"aa_level\" is a word POV-Ray reserves; choose another scene name", true},
      {"yes", "\"yes\" is a word POV-Ray reserves; choose another scene name", true},
      {"red", "\"red\" is a word POV-Ray reserves; choose another scene name", true},
      {"White", "\"White\" is the colour the scene is drawn in; choose another scene name", true},
      {"CH2RGB", "\"CH2RGB\" is a macro of colors.inc; choose another scene name", true},
      {"CRGB2HSV", "\"CRGB2HSV\" is a macro of colors.inc; choose another scene name", true},
      {"colors", "\"colors.inc\" would hide POV-Ray's own file; choose another scene name", true},
      {"textures", "\"textures.inc\" would hide POV-Ray's own file; choose another scene name",
       true},
      {"finish", "\"finish.inc\" would hide POV-Ray's own file; choose another scene name", true},
  };
  for (const Refusal& c : cases) {
    const auto problem = CheckSceneName(c.name);
    // ASSERT rather than EXPECT, because the next line dereferences problem.
    ASSERT_TRUE(problem.has_value()) << c.name;
    EXPECT_EQ(*problem, c.message) << c.name;
    // Leaving out the use must give the same verdict as kPovRayFiles.
    EXPECT_EQ(CheckSceneName(c.name, NameUse::kPovRayFiles), problem) << c.name;
    const auto alone = CheckSceneName(c.name, NameUse::kFileAlone);
    if (c.file_alone_takes_it) {
      EXPECT_FALSE(alone.has_value()) << c.name << ": " << *alone;
    } else {
      // Names that break the file name itself get the same message for both uses.
      EXPECT_EQ(alone, problem) << c.name;
    }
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
  // The loop checks just what it finds, so an empty or incomplete folder would otherwise pass
  // unnoticed; a different set of include files needs this count adjusted.
  EXPECT_EQ(names, 39);
}

}  // namespace
}  // namespace hillcast
