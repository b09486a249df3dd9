// The whole session on the in-memory console, in a directory of its own.
#include "console/session.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/form_layout.h"
#include "console/screen_model.h"
#include "key_script.h"

namespace hillcast {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty temporary directory as its working directory, since the session writes
// its files under the bare name typed into the form.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "hillcast-session-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so the pattern must be a writable
    // string.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    home_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leave the directory before it is deleted, so that the process keeps a valid working
    // directory for the next test.
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  SessionEnd Run(const std::string& keys) {
    testing::TypeKeys(screen_, keys);
    return RunSession(screen_);
  }
  std::string Row(int row) const { return screen_.Screen().TextAt(1, row, 80); }

  fs::path dir_, home_;
  ScreenModel screen_;
};

// The eight answers in the form's order: formula, x1, z1, x2, z2, Xsteps, Zsteps and name, each
// ended by Enter.
constexpr const char* kFields = "x*z\r-1\r-1\r1\r1\r4\r4\rdemo\r";

TEST_F(SessionTest, ARunWritesBothFilesAndSaysGoodbye) {
  const SessionEnd end = Run(std::string(kFields) + "q");
  EXPECT_EQ(end.status, 0);
  EXPECT_TRUE(end.report.empty());
  EXPECT_GT(fs::file_size(dir_ / "demo.pov"), 0u);
  EXPECT_GT(fs::file_size(dir_ / "demo.inc"), 0u);
  EXPECT_EQ(Row(1).substr(0, 36), "Thanx for using HILLCAST. Goodbye...");
  // The 'q' ends the final wait but is only seen waiting, not read, so it is still queued.
  EXPECT_EQ(screen_.keys_left(), 1u);
}

TEST_F(SessionTest, CtrlCWhileAFieldIsReadWritesCaretCAndEndsWith255) {
  testing::TypeKeys(screen_, "2*x");
  // The three characters of the formula are read and echoed; the fourth read returns the break.
  screen_.BreakAfter(3);
  const SessionEnd end = RunSession(screen_);
  EXPECT_EQ(end.status, 255);
  EXPECT_EQ(end.signal_number, 0);
  EXPECT_EQ(screen_.Screen().TextAt(11, 10, 5), "2*x^C");
  EXPECT_EQ(screen_.Screen().Cursor(), (CursorPosition{1, 11}));
  EXPECT_FALSE(fs::exists(dir_ / "demo.pov"));
}

TEST_F(SessionTest, CtrlCDuringTheSweepLeavesTheEarlierFiles) {
  std::ofstream(dir_ / "demo.pov") << "earlier scene";
  std::ofstream(dir_ / "demo.inc") << "earlier mesh";
  const std::string fields = kFields;
  testing::TypeKeys(screen_, fields + "q");
  // Reading the last Enter brings the count to 0, and from then on PendingBreak reports SIGINT, so
  // the sweep stops before its first figure.
  screen_.BreakAfter(static_cast<int>(fields.size()));  // right after the last Enter
  const SessionEnd end = RunSession(screen_);
  EXPECT_EQ(end.status, 255);
  EXPECT_EQ(screen_.keys_left(), 0u);  // the typed-ahead key is discarded
  EXPECT_NE(Row(kProgressRow).find("DONE    %"), std::string::npos);  // no figure was shown
  EXPECT_NE(Row(19).find("^C"), std::string::npos);
  std::ifstream pov(dir_ / "demo.pov"), inc(dir_ / "demo.inc");
  std::string scene, mesh;
  std::getline(pov, scene);
  std::getline(inc, mesh);
  EXPECT_EQ(scene, "earlier scene");
  EXPECT_EQ(mesh, "earlier mesh");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 2) << "no temporary file is left";
}

TEST_F(SessionTest, AnOutputFailureIsARunTimeError) {
  // A directory that already has the scene's name keeps the file from being put there.
  fs::create_directory(dir_ / "demo.pov");
  const SessionEnd end = Run(kFields);
  EXPECT_NE(end.status, 0);
  EXPECT_EQ(end.report.rfind("Runtime error ", 0), 0u) << end.report;
  // "Runtime error " is 14 characters long, so the three-digit code starts at index 14.
  EXPECT_EQ(std::stoi(end.report.substr(14, 3)), end.status);
  EXPECT_FALSE(end.detail.empty());
}

TEST_F(SessionTest, AFormulaWithoutValueEndsWithItsMessageAndCode) {
  // Two steps from -1 to 1 are 1 wide and put a grid point at x = 0, where 1/x has no value.
  const SessionEnd end = Run("1/x\r-1\r-1\r1\r1\r2\r2\rdemo\r");
  EXPECT_EQ(end.status, 200);
  EXPECT_NE(end.report.find("division by zero"), std::string::npos) << end.report;
}

}  // namespace
}  // namespace hillcast
