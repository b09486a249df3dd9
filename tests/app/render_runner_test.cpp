// The render runner against stand-ins for POV-Ray: a program that is not
// there, one that fails, one that warns, one that renders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "app/render_runner.h"
#include "temp_dir.h"

namespace hillcast {
namespace {

using testing::ReadFile;
using testing::TempDir;

// A shell script standing in for POV-Ray, in the test's directory.
std::string FakePovray(const std::string& body) {
  const std::string path = std::filesystem::current_path() / "fake-povray";
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

RenderRequest Request() { return {"demo.pov", "demo.png", {64, 48}}; }

TEST(RenderSize, TakesWidthByHeight) {
  struct Case {
    const char* text;
    int width, height;  // 0: refused
  } cases[] = {
      {"640x480", 640, 480}, {"40X40", 40, 40},   {"1x1", 1, 1},      {"16384x16384", 16384, 16384},
      {"16385x10", 0, 0},    {"0x10", 0, 0},      {"640", 0, 0},      {"x480", 0, 0},
      {"640x", 0, 0},        {"640x480x2", 0, 0}, {"-640x480", 0, 0}, {"640 x 480", 0, 0}};
  for (const Case& c : cases) {
    const auto size = ParseRenderSize(c.text);
    EXPECT_EQ(size.has_value(), c.width != 0) << c.text;
    if (size && c.width != 0) {
      EXPECT_EQ(size->width, c.width) << c.text;
      EXPECT_EQ(size->height, c.height) << c.text;
    }
  }
}

TEST(RenderRunner, AsksForAnAntialiasedPngWithoutADisplay) {
  const std::vector<std::string> expected = {"povray", "+Idemo.pov", "+Odemo.png", "+FN", "+W64",
                                             "+H48",   "+A",         "-D",         "-P"};
  EXPECT_EQ(PovrayArguments(Request()), expected);
}

TEST(RenderRunner, ReportsEachOutcome) {
  TempDir dir;
  const RenderOutcome missing = RenderPicture(Request(), "no-such-povray-program");
  EXPECT_EQ(missing.kind, RenderOutcome::kNotStarted);
  EXPECT_NE(missing.message.find("not found"), std::string::npos) << missing.message;

  // The arguments arrive one by one, without a shell in between.
  const std::string renders =
      FakePovray("for a; do echo \"$a\" >> args.txt; done\n"
                 "echo 'Warning Stream to console.......On'\n"
                 "echo \"File 'demo.pov' line 3: Parse Warning: something\" >&2\n"
                 "echo picture > demo.png");
  const RenderOutcome done = RenderPicture(Request(), renders);
  EXPECT_EQ(done.kind, RenderOutcome::kDone) << done.message;
  ASSERT_EQ(done.warnings.size(), 1u);
  EXPECT_EQ(done.warnings[0], "File 'demo.pov' line 3: Parse Warning: something");
  EXPECT_EQ(ReadFile("args.txt"), "+Idemo.pov\n+Odemo.png\n+FN\n+W64\n+H48\n+A\n-D\n-P\n");

  std::filesystem::remove("demo.png");
  const RenderOutcome failed =
      RenderPicture(Request(), FakePovray("echo 'Parse Error: No objects in scene.' >&2; exit 3"));
  EXPECT_EQ(failed.kind, RenderOutcome::kFailed);
  EXPECT_NE(failed.message.find("status 3"), std::string::npos) << failed.message;
  EXPECT_NE(failed.report_tail.find("No objects in scene."), std::string::npos);

  const RenderOutcome killed = RenderPicture(Request(), FakePovray("kill -9 $$"));
  EXPECT_EQ(killed.kind, RenderOutcome::kFailed);
  EXPECT_NE(killed.message.find("signal 9"), std::string::npos) << killed.message;

  const RenderOutcome nothing = RenderPicture(Request(), FakePovray("exit 0"));
  EXPECT_EQ(nothing.kind, RenderOutcome::kFailed);
  EXPECT_NE(nothing.message.find("no picture"), std::string::npos) << nothing.message;
}

TEST(RenderRunner, CountsTheWarningsItDoesNotRepeat) {
  TempDir dir;
  const RenderOutcome done = RenderPicture(
      Request(), FakePovray("i=0; while [ $i -lt 100 ]; do echo 'Parse Warning: Degenerate "
                            "triangle.'; i=$((i+1)); done; echo x > demo.png"));
  ASSERT_EQ(done.kind, RenderOutcome::kDone);
  ASSERT_EQ(done.warnings.size(), 9u);
  EXPECT_EQ(done.warnings.back(), "... and 92 more warnings");
}

}  // namespace
}  // namespace hillcast
