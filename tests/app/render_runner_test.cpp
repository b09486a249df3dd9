// The render runner against stand-ins for POV-Ray: a program that is not
// there, one that fails, one that warns, one that renders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>

#include "app/render_runner.h"
#include "temp_dir.h"

namespace hillcast {
namespace {

using testing::ReadFile;
using testing::TempDir;

RenderContext Stand(const std::string& program) {
  RenderContext context;
  context.program = program;
  return context;
}

// A shell script standing in for POV-Ray, in the test's directory; $out is
// the picture it is asked to write (+O).
RenderContext FakePovray(const std::string& body) {
  const std::string path = std::filesystem::current_path() / "fake-povray";
  std::ofstream(path) << "#!/bin/sh\n"
                      << "for a; do case $a in +O*) out=${a#+O};; esac; done\n"
                      << body << "\n";
  ::chmod(path.c_str(), 0755);
  return Stand(path);
}

// The names in the test's directory, but for the stand-in.
std::set<std::string> Names() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().filename() != "fake-povray") names.insert(entry.path().filename());
  }
  return names;
}

RenderRequest Request() { return {"demo.pov", "demo.png", {64, 48}}; }

TEST(RenderSize, TakesWidthByHeight) {
  struct Case {
    const char* text;
    int width, height;  // 0: refused
  } cases[] = {
      {"640x480", 640, 480}, {"40X40", 40, 40},   {"1x1", 1, 1},      {"16384x16384", 16384, 16384},
      {"16385x10", 0, 0},    {"0x10", 0, 0},      {"640", 0, 0},      {"x480", 0, 0},
      {"640x", 0, 0},        {"640x480x2", 0, 0}, {"-640x480", 0, 0}, {"640 x 480", 0, 0},
      {" 640x480", 0, 0},    {"+640x480", 0, 0},  {"$40x$30", 0, 0},  {"0640x0480", 640, 480}};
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
  const std::vector<std::string> expected = {
      "povray", "+Idemo.pov", "+O.demo.png.x/demo.png", "+FN", "+W64", "+H48", "+A", "-D", "-P",
      "+V",     "-C"};
  EXPECT_EQ(PovrayArguments(Request(), ".demo.png.x/demo.png"), expected);
}

TEST(RenderRunner, ReportsEachOutcome) {
  TempDir dir;
  const RenderOutcome missing = RenderPicture(Request(), Stand("no-such-povray-program"));
  EXPECT_EQ(missing.kind, RenderOutcome::kNotStarted);
  EXPECT_NE(missing.message.find("not found"), std::string::npos) << missing.message;

  // The arguments arrive one by one, without a shell in between.
  const RenderContext renders =
      FakePovray("for a; do echo \"$a\" >> args.txt; done\n"
                 "echo 'Warning Stream to console.......On'\n"
                 "echo \"File 'demo.pov' line 3: Parse Warning: something\" >&2\n"
                 "echo picture > \"$out\"");
  const RenderOutcome done = RenderPicture(Request(), renders);
  EXPECT_EQ(done.kind, RenderOutcome::kDone) << done.message;
  ASSERT_EQ(done.warnings.size(), 1u);
  EXPECT_EQ(done.warnings[0], "File 'demo.pov' line 3: Parse Warning: something");
  const std::string args = ReadFile("args.txt");
  EXPECT_TRUE(args.starts_with("+Idemo.pov\n+O.demo.png.")) << args;
  EXPECT_TRUE(args.ends_with("/demo.png\n+FN\n+W64\n+H48\n+A\n-D\n-P\n+V\n-C\n")) << args;
  EXPECT_EQ(ReadFile("demo.png"), "picture\n");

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
                            "triangle.'; i=$((i+1)); done; echo x > \"$out\""));
  ASSERT_EQ(done.kind, RenderOutcome::kDone);
  ASSERT_EQ(done.warnings.size(), 9u);
  EXPECT_EQ(done.warnings.back(), "... and 92 more warnings");
}

// POV-Ray's status lines, each ended by a carriage return, become rows of
// the picture; they stay out of the report. One thread's count that comes
// late does not move the figure back.
TEST(RenderRunner, ShowsTheStatusLinesAsRows) {
  TempDir dir;
  std::vector<RenderProgress> seen;
  RenderContext context = FakePovray(
      "echo '==== [Parsing...] ====' >&2\n"
      "echo '==== [Rendering...] ====' >&2\n"
      "printf 'Rendered 1024 of 3072 pixels (33%%)\\rRendered 2048 of 3072 pixels (66%%)\\r' >&2\n"
      "printf 'Rendered 1536 of 3072 pixels (50%%)\\r' >&2\n"
      "printf 'Rendered 3072 of 3072 pixels (100%%)\\r\\n' >&2\n"
      "echo 'Render Statistics' >&2\n"
      "echo x > \"$out\"; exit 1");
  context.show_progress = [&](const RenderProgress& p) { seen.push_back(p); };
  const RenderOutcome outcome = RenderPicture(Request(), context);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].phase, RenderProgress::kParsing);
  EXPECT_EQ(seen[1].phase, RenderProgress::kRendering);
  const std::uint64_t rows[] = {0, 0, 16, 32, 48};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].rows_done, rows[i]) << i;
    EXPECT_EQ(seen[i].rows_total, 48u) << i;
  }
  EXPECT_EQ(outcome.report_tail,
            "==== [Parsing...] ====\n==== [Rendering...] ====\nRender Statistics\n");
}

// The picture is renamed onto NAME.png only once POV-Ray has finished it:
// whatever stands there (an earlier picture, a FIFO, a symlink) stays while
// it renders and after a failure, and is replaced, never opened or followed,
// after a success. POV-Ray's state file and image buffer never stay.
TEST(RenderRunner, PutsOnlyAFinishedPictureInPlace) {
  enum Standing { kNothing, kEarlier, kFifo, kSymlink };
  for (const Standing standing : {kNothing, kEarlier, kFifo, kSymlink}) {
    for (const bool succeeds : {true, false}) {
      SCOPED_TRACE(std::to_string(standing) + (succeeds ? " succeeds" : " fails"));
      TempDir dir;
      std::filesystem::create_directory("elsewhere");
      std::ofstream("elsewhere/target") << "someone else's";
      if (standing == kEarlier) std::ofstream("demo.png") << "earlier";
      if (standing == kFifo) {
        ASSERT_EQ(::mkfifo("demo.png", 0644), 0);
      }
      if (standing == kSymlink) std::filesystem::create_symlink("elsewhere/target", "demo.png");
      const auto before = std::filesystem::symlink_status("demo.png").type();
      // The state file and the buffer are where POV-Ray 3.7 puts them.
      const RenderOutcome outcome =
          RenderPicture(Request(), FakePovray(std::string("echo half > \"$out\"\n") +
                                              "echo state > \"${out%.png}.pov-state\"\n"
                                              "echo buffer > \"${POV_TEMP_DIR}pov$$\"\n" +
                                              (succeeds ? "echo picture > \"$out\"" : "exit 2")));
      EXPECT_EQ(outcome.kind, succeeds ? RenderOutcome::kDone : RenderOutcome::kFailed)
          << outcome.message;
      EXPECT_EQ(ReadFile("elsewhere/target"), "someone else's");
      if (succeeds) {
        EXPECT_EQ(std::filesystem::symlink_status("demo.png").type(),
                  std::filesystem::file_type::regular);
        EXPECT_EQ(ReadFile("demo.png"), "picture\n");
      } else {
        EXPECT_EQ(std::filesystem::symlink_status("demo.png").type(), before);
        if (standing == kEarlier) {
          EXPECT_EQ(ReadFile("demo.png"), "earlier");
        }
      }
      std::set<std::string> expected = {"elsewhere"};
      if (succeeds || standing != kNothing) expected.insert("demo.png");
      EXPECT_EQ(Names(), expected);
    }
  }
}

}  // namespace
}  // namespace hillcast
