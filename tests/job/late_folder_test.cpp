// A folder that appears at an output name while the tool runs is found when
// the pair is put in place: the report gives the file's length, as for a
// failed close, and the earlier include file is put back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "job/batch_tool.h"
#include "temp_dir.h"

namespace hillcast::testing {
namespace {

namespace fs = std::filesystem;

// Whether a process waits for a lock on the inode `ino` (a line of
// /proc/locks with "->", its device and inode as "MAJ:MIN:INO").
bool SomeoneWaitsForTheLock(ino_t ino) {
  std::ifstream locks("/proc/locks");
  const std::string suffix = ":" + std::to_string(ino) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos && line.find(suffix) != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::string Location(std::uintmax_t offset) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(offset >> 16 & 0xffff),
                static_cast<unsigned>(offset & 0xffff));
  return text;
}

TEST(LateFolder, AFolderMadeAtTheSceneNameDuringARunIsReportedAtTheFileLength) {
  TempDir dir;
  // The scene file's length, from a run left alone.
  ASSERT_EQ(RunBatch("x*z", "-1", "-1", "1", "1", "3", "3", "late", "--quiet").status, 0);
  const std::uintmax_t length = fs::file_size("late.pov");
  std::ofstream("late.inc", std::ios::binary) << "earlier mesh\r\n";
  fs::remove("late.pov");

  // The folder's lock held: the run waits at its commit, both files written.
  const int lock = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  struct stat folder {};
  ASSERT_EQ(fstat(lock, &folder), 0);
  CommandResult r;
  std::thread run([&] { r = RunBatch("x*z", "-1", "-1", "1", "1", "3", "3", "late", "--quiet"); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!SomeoneWaitsForTheLock(folder.st_ino) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const bool waited = SomeoneWaitsForTheLock(folder.st_ino);
  fs::create_directory("late.pov");
  close(lock);
  run.join();
  ASSERT_TRUE(waited) << "the run never reached its commit";

  EXPECT_EQ(r.status, 5) << r.output;
  EXPECT_NE(r.output.find("Runtime error 005 at " + Location(length) + "."), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("cannot replace late.pov: Is a directory"), std::string::npos)
      << r.output;
  EXPECT_EQ(ReadFile("late.inc"), "earlier mesh\r\n");
  EXPECT_TRUE(fs::is_directory("late.pov"));
}

}  // namespace
}  // namespace hillcast::testing
