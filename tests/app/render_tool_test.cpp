// --render in the batch tool: POV-Ray's progress on the bar, and the picture
// put in place of whatever stands at NAME.png.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "render_tool_test.h"

namespace hillcast::testing {
namespace {

bool Have(const std::string& program) {
  return RunCommand("command -v " + program + " >/dev/null").status == 0;
}

// The bar is drawn only on a terminal: the tool runs under script(1), which
// gives it one. The rows come from POV-Ray's status lines, the bar is wiped
// (with blanks) before the summary line, which gives the render time.
TEST(RenderTool, ShowsPovRaysRowsOnTheBar) {
  if (!Have("script")) GTEST_SKIP() << "script is not installed";
  struct Case {
    const char* povray;  // a stand-in's body, or nullptr for POV-Ray itself
    const char* rows;    // seen on the bar
  } cases[] = {
      {"printf '==== [Parsing...] ====\\nRendered 1536 of 3072 pixels (50%%)\\r' >&2; sleep 0.3\n"
       "printf 'Rendered 3072 of 3072 pixels (100%%)\\r\\n' >&2; echo png > \"$out\"",
       "24/48 rows"},
      {nullptr, "48/48 rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.povray ? "stand-in" : "POV-Ray");
    if (!c.povray && !Have("povray")) continue;
    TempDir dir;
    if (c.povray) PutStandIn(c.povray);
    const std::string tool =
        (c.povray ? kStandInPath : "") + ShotCommand("--pretty --render 64x48");
    const CommandResult r = RunCommand("script -qec " + Quoted(tool) + " /dev/null");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("POV-Ray reads the scene"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.rows), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("48/48 rows"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" \rshot.png: 64 x 48 pixels, rendered by POV-Ray in "),
              std::string::npos)
        << r.output;
    // Blanks wipe the bar: a terminal without erase sequences (TERM=dumb)
    // would show one as text.
    EXPECT_EQ(r.output.find('\033'), std::string::npos) << r.output;
  }
}

// POV-Ray parses a large mesh for many seconds without a word: the bar's
// clock goes on meanwhile, so that the render does not look hung.
TEST(RenderTool, TheBarsClockMovesWhilePovRayIsSilent) {
  if (!Have("script")) GTEST_SKIP() << "script is not installed";
  TempDir dir;
  PutStandIn("printf '==== [Parsing...] ====\\n' >&2; sleep 2.5\n"
             "printf 'Rendered 3072 of 3072 pixels (100%%)\\r\\n' >&2; echo png > \"$out\"");
  const std::string tool = kStandInPath + ShotCommand("--render 64x48");
  const CommandResult r = RunCommand("script -qec " + Quoted(tool) + " /dev/null");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("POV-Ray reads the scene, 0 s"), std::string::npos) << r.output;
  const bool moved = r.output.find("POV-Ray reads the scene, 1 s") != std::string::npos ||
                     r.output.find("POV-Ray reads the scene, 2 s") != std::string::npos;
  EXPECT_TRUE(moved) << r.output;
}

// A FIFO or a symlink at NAME.png is replaced by the picture, never opened or
// followed (opening the FIFO would block the tool for good).
TEST(RenderTool, ReplacesAFifoOrASymlinkAtThePictureName) {
  if (!Have("povray")) GTEST_SKIP() << "povray is not installed";
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "symlink");
    TempDir dir;
    std::ofstream("target") << "someone else's";
    if (fifo) {
      ASSERT_EQ(::mkfifo("shot.png", 0644), 0);
    } else {
      std::filesystem::create_symlink("target", "shot.png");
    }
    const CommandResult r = RunCommand("timeout 120 " + ShotCommand("--pretty --render 64x48"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(std::filesystem::symlink_status("shot.png").type(),
              std::filesystem::file_type::regular);
    EXPECT_EQ(ReadFile("shot.png").substr(1, 3), "PNG");
    EXPECT_EQ(ReadFile("target"), "someone else's");
    EXPECT_EQ(Names(), (std::set<std::string>{"shot.inc", "shot.png", "shot.pov", "target"}));
  }
}

}  // namespace
}  // namespace hillcast::testing
