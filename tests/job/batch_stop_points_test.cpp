// Break signals and SIGKILL at exact points of the end of a run: the spill
// copy of a mesh2, the height field's picture, the lock of the commit, the journal, each rename. A preloaded library
// (fault_shim.cpp) raises the signal at a given system call, so that every
// phase is met on every run, however loaded the machine. Up to the commit
// point a signal is a stop that leaves the earlier pair; after it the run is
// done and exits 0 with the whole new pair.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "job/batch_tool.h"
#include "temp_dir.h"

namespace hillcast::testing {
namespace {

namespace fs = std::filesystem;

const std::string kEarlierScene = "earlier scene\r\n";
const std::string kEarlierMesh = "earlier mesh\r\n";
const std::string kEarlierPicture = "earlier picture\r\n";

std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// 300 x 300 cells: a mesh2's normals and faces outgrow the spill files'
// buffers, so that they are copied from the files in many chunks.
std::string Arguments(const std::string& format) {
  return " --formula 'sin(x)*cos(z)' --x1 -2 --z1 -2 --x2 2 --z2 2 --xsteps 300 --zsteps 300"
         " --name big --quiet " +
         format;
}

// The batch tool with the fault library preloaded; the exit status as the
// shell reports it (128 + N for signal N).
CommandResult RunWithFault(const std::string& arguments, const std::string& fault) {
  const std::string command = "(env LD_PRELOAD=" HILLCAST_FAULT_SHIM " HILLCAST_FAULT=" + fault +
                              " ASAN_OPTIONS=verify_asan_link_order=0:${ASAN_OPTIONS:-} " +
                              BuildDir() + "/hillcast-batch" + arguments +
                              " 2>&1); echo \"EXIT=$?\"";
  CommandResult r = RunCommand(command);
  const std::size_t at = r.output.rfind("EXIT=");
  if (at != std::string::npos) r.status = std::stoi(r.output.substr(at + 5));
  return r;
}

struct Pair {
  std::string scene, mesh;
  std::string picture;  // a height field's NAME_h.png
};

bool HeightField(const std::string& arguments) {
  return arguments.find("heightfield") != std::string::npos;
}

// The files a run without any fault writes.
Pair Expected(const std::string& arguments) {
  const TempDir dir;
  const CommandResult r = RunCommand(BuildDir() + "/hillcast-batch" + arguments);
  EXPECT_EQ(r.status, 0) << r.output;
  return {ReadFile("big.pov"), ReadFile("big.inc"),
          HeightField(arguments) ? ReadFile("big_h.png") : ""};
}

struct StopPoint {
  const char* what;
  const char* format;
  const char* fault;  // CALL:N, or CALL:N:after (fault_shim.cpp)
  bool after_commit_point;
};

TEST(BatchStopPoints, ASignalStopsTheRunUpToTheCommitPointAndNeverAfter) {
  const StopPoint points[] = {
      {"the first chunk of the normals' copy", "--format mesh2", "spill-read:1", false},
      {"a chunk of the faces' copy", "--format mesh2", "spill-read:150", false},
      {"the folder's lock taken for the commit", "", "lock:1", false},
      {"the folder's lock taken for the commit", "--format mesh2", "lock:1", false},
      {"the first rename", "", "rename:1", true},
      {"the first rename", "--format mesh2", "rename:1", true},
      {"the second rename", "", "rename:2", true},
      {"after the last rename", "--pretty", "rename:2:after", true},
      // A refined mesh2's vertices wait in a spill file too.
      {"the first chunk of the vertices' copy", "--format mesh2 --refine 2", "spill-read:1", false},
      {"a chunk of the faces' copy", "--format mesh2 --refine 2", "spill-read:150", false},
      {"the folder's lock taken for the commit", "--refine 2", "lock:1", false},
      {"the first rename", "--format mesh2 --refine 2", "rename:1", true},
      // The height field's picture is put together from the heights' file,
      // a row at a time.
      {"the picture's first row", "--format heightfield", "spill-read:1", false},
      {"a row late in the picture", "--format heightfield", "spill-read:280", false},
      {"the third rename", "--format heightfield", "rename:3", true},
  };
  for (const StopPoint& point : points) {
    const std::string arguments = Arguments(point.format);
    const Pair expected = Expected(arguments);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(point.what) + " " + point.format + ", signal " +
                   std::to_string(signal_number));
      const TempDir dir;
      std::ofstream("big.pov", std::ios::binary) << kEarlierScene;
      std::ofstream("big.inc", std::ios::binary) << kEarlierMesh;
      std::vector<std::string> names{"big.inc", "big.pov"};
      if (HeightField(arguments)) {
        std::ofstream("big_h.png", std::ios::binary) << kEarlierPicture;
        names.push_back("big_h.png");
      }
      std::string fault = point.fault;
      const std::size_t colon = fault.find(':', fault.find(':') + 1);
      fault.insert(colon == std::string::npos ? fault.size() : colon,
                   ":" + std::to_string(signal_number));
      const CommandResult r = RunWithFault(arguments, fault);
      EXPECT_EQ(Entries(), names);
      const std::string picture = HeightField(arguments) ? ReadFile("big_h.png") : "";
      if (point.after_commit_point) {
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(ReadFile("big.pov") == expected.scene);
        EXPECT_TRUE(ReadFile("big.inc") == expected.mesh);
        EXPECT_TRUE(picture == expected.picture);
      } else {
        EXPECT_EQ(r.status, 128 + signal_number) << r.output;
        // Compared whole, without printing a new file of megabytes.
        EXPECT_TRUE(ReadFile("big.pov") == kEarlierScene);
        EXPECT_TRUE(ReadFile("big.inc") == kEarlierMesh);
        EXPECT_TRUE(picture == (HeightField(arguments) ? kEarlierPicture : ""));
        // The loop that met the signal went no further.
        EXPECT_EQ(r.output.find("after the signal"), std::string::npos) << r.output;
      }
    }
  }
}

struct KillPoint {
  const char* what;
  const char* format;
  const char* fault;       // CALL:N or CALL:N:after, killed by SIGKILL there
  bool rolled_forward;     // the next run finds the new pair whole, else the earlier
  const char* rerun_name;  // the next run's --name: the same folder either way
};

// A run killed inside its commit leaves a journal; the next run into the
// folder, before it writes (here a run that then stops at a point without
// value), finishes the commit or undoes it: never a mixed pair, and no
// hidden file left.
TEST(BatchStopPoints, TheRunAfterASigkillInTheCommitLeavesAWholePair) {
  const KillPoint points[] = {
      {"the journal written, not yet forced to the disk", "", "fsync:1", false, "big"},
      {"the first staged file about to be named", "", "link:1", false, "big"},
      {"the second staged file about to be named", "", "link:2", false, "big"},
      {"the first rename", "", "rename:1", true, "big"},
      {"the second rename", "", "rename:2", true, "big"},
      {"the second rename, a mesh2", "--format mesh2", "rename:2", true, "big"},
      {"the second rename, the next run of another name", "", "rename:2", true, "other"},
      {"both renames done", "", "rename:2:after", true, "big"},
      {"the first earlier file about to be removed", "", "unlink:1", true, "big"},
  };
  for (const KillPoint& point : points) {
    SCOPED_TRACE(std::string(point.what) + " " + point.format);
    const std::string arguments = Arguments(point.format);
    const Pair expected = Expected(arguments);
    const TempDir dir;
    std::ofstream("big.pov", std::ios::binary) << kEarlierScene;
    std::ofstream("big.inc", std::ios::binary) << kEarlierMesh;
    std::string fault = point.fault;
    const std::size_t colon = fault.find(':', fault.find(':') + 1);
    fault.insert(colon == std::string::npos ? fault.size() : colon, ":9");
    const CommandResult killed = RunWithFault(arguments, fault);
    ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.output;
    const CommandResult next = RunCommand(
        BuildDir() +
        "/hillcast-batch --formula '1/x' --x1 -1 --z1 -1 --x2 1 --z2 1 --xsteps 4 --zsteps 4"
        " --quiet --name " +
        point.rerun_name);
    EXPECT_EQ(next.status, 200) << next.output;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"big.inc", "big.pov"}));
    const std::string scene = ReadFile("big.pov"), mesh = ReadFile("big.inc");
    if (point.rolled_forward) {
      EXPECT_TRUE(scene == expected.scene && mesh == expected.mesh) << "not the new pair";
    } else {
      EXPECT_TRUE(scene == kEarlierScene && mesh == kEarlierMesh) << "not the earlier pair";
    }
  }
}

// A format of one file commits by one rename. A SIGKILL just before it
// leaves the whole new file under its hidden name, which the next run puts
// in place; just after it, the earlier file under a hidden name, which the
// next run removes.
TEST(BatchStopPoints, AOneFileFormatKilledAtItsRenameIsWholeAfterTheNextRun) {
  const std::string arguments = Arguments("--format obj");
  std::string expected;
  {
    const TempDir dir;
    ASSERT_EQ(RunCommand(BuildDir() + "/hillcast-batch" + arguments).status, 0);
    expected = ReadFile("big.obj");
  }
  for (const bool after : {false, true}) {
    SCOPED_TRACE(after ? "after the rename" : "before the rename");
    const TempDir dir;
    std::ofstream("big.obj", std::ios::binary) << "earlier\n";
    const CommandResult killed = RunWithFault(arguments, after ? "rename:1:9:after" : "rename:1:9");
    ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.output;
    const CommandResult next = RunCommand(
        BuildDir() +
        "/hillcast-batch --formula '1/x' --x1 -1 --z1 -1 --x2 1 --z2 1 --xsteps 4 --zsteps 4"
        " --quiet --name big --format obj");
    EXPECT_EQ(next.status, 200) << next.output;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"big.obj"}));
    EXPECT_TRUE(ReadFile("big.obj") == expected);
  }
}

}  // namespace
}  // namespace hillcast::testing
