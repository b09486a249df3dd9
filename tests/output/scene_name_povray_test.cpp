// The scene-name verdict against POV-Ray itself: a scene in this tool's format
// is rendered under each name, and POV-Ray must parse exactly the accepted ones.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "output/output_names.h"

namespace hillcast {
namespace {

namespace fs = std::filesystem;

// Exit status 0 means the shell found povray; the output is discarded.
bool PovRayOnPath() { return std::system("command -v povray >/dev/null 2>&1") == 0; }

void WriteLines(const fs::path& file, const std::vector<std::string>& lines) {
  // Binary mode keeps the written CR LF as it is on platforms that translate line ends.
  std::ofstream out(file, std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
}

// The name serves as file name, as declared identifier, in an #include and as the object drawn, so
// a name that fails in one of these roles fails the parse. The scene also uses White from
// colors.inc, which a scene named White would replace with its union.
void WriteScene(const fs::path& dir, const std::string& name) {
  WriteLines(dir / (name + ".inc"), {"// formula: x*z", "", "#declare " + name + "=", "union", "{",
                                     "\tsphere{0,1}", "\tsphere{1,1}", "}"});
  WriteLines(dir / (name + ".pov"), {"// formula: x*z",
                                     "",
                                     "#include \"colors.inc\"",
                                     "#include \"" + name + ".inc\"",
                                     "",
                                     "camera",
                                     "\t{",
                                     "\tlocation <1.00, 2, -2.00>",
                                     "\tlook_at <0.00, 0.00, 0.00>",
                                     "\t}",
                                     "",
                                     "light_source",
                                     "\t{",
                                     "\t<0.00, 3, -1.40>",
                                     "\tcolor White",
                                     "\t}",
                                     "",
                                     "object",
                                     "{",
                                     "\t" + name,
                                     "\tpigment",
                                     "\t{",
                                     "\t\tcolor White",
                                     "\t}",
                                     "\tfinish",
                                     "\t{",
                                     "\t\tambient 0.3",
                                     "\t\tdiffuse 0.7",
                                     "\t\tphong 1",
                                     "\t}",
                                     "}"});
}

// Renders the scene of `name` in a directory of its own; true when POV-Ray parsed it.
bool PovRayParses(const fs::path& root, const std::string& name) {
  // Sharing one directory would let the colors.inc written for the name colors hide POV-Ray's own
  // file from the other scenes.
  const fs::path dir = root / ("scene_" + name);
  fs::create_directory(dir);
  WriteScene(dir, name);
  // The cd acts only on the child shell, so parallel calls do not disturb each other. The name
  // stands unescaped between single quotes and must therefore hold no quote. The tiny picture
  // keeps rendering short, since only parsing matters.
  const std::string command = "cd '" + dir.string() + "' && povray '+I" + name + ".pov' '+O" +
                              name + ".png' +W16 +H12 -D >/dev/null 2>povray.log";
  return std::system(command.c_str()) == 0;
}

TEST(SceneNamePovRayTest, VerdictMatchesWhatPovRayParses) {
  if (!PovRayOnPath()) GTEST_SKIP() << "povray is not on PATH";
  // mkdtemp replaces the X's in place, so root can be taken from pattern only afterwards.
  std::string pattern = (fs::temp_directory_path() / "hillcast-names-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;

  const std::vector<std::string> names = {"demo",        "_a",    "Red", "scene1",
                                          "image_width", "union", "x",   "White",
                                          "CH2RGB",      "1abc",  "pi",  "colors"};
  // The futures keep the order of names, so index i pairs each verdict with its render. The names
  // must differ, as each gets a directory named after it.
  std::vector<std::future<bool>> parsed;
  for (const std::string& name : names) {
    parsed.push_back(std::async(std::launch::async, PovRayParses, root, name));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool accepted = !CheckSceneName(names[i]).has_value();
    EXPECT_EQ(accepted, parsed[i].get()) << names[i] << ": see " << (root / ("scene_" + names[i]));
  }
  // After a failure the directories stay, so the path in the message still leads to the scene
  // files and povray.log.
  if (!HasFailure()) fs::remove_all(root);
}

}  // namespace
}  // namespace hillcast
