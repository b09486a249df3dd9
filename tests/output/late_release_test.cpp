#include "output/files/late_release.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "temp_dir.h"

namespace hillcast {
namespace {

// A process that hands a large file over and ends: whoever reads its output
// sees the end at once (the helper keeps no pipe of it), and the helper ends
// once the process has, letting the file go (its lock, shared by every copy
// of the descriptor, comes free).
TEST(LateRelease, TheHelperHoldsOnlyTheFileAndEndsAfterTheProcess) {
  const testing::TempDir dir;
  const std::string path = (dir.path() / "large").string();
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const pid_t tool = fork();
  ASSERT_GE(tool, 0);
  if (tool == 0) {
    close(output[0]);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    const bool ready = fd >= 0 &&
                       posix_fallocate(fd, 0, static_cast<off_t>(kLateReleaseBytes + 4096)) == 0 &&
                       flock(fd, LOCK_EX) == 0;
    const int fds[] = {fd};
    if (ready) ReleaseAfterExit(fds);
    close(fd);
    const char done = ready ? 'y' : 'n';
    (void)!write(output[1], &done, 1);
    _exit(0);
  }
  close(output[1]);
  std::string told;
  char c;
  while (read(output[0], &c, 1) == 1) told += c;  // EOF only once nobody holds the pipe
  close(output[0]);
  int status = 0;
  ASSERT_EQ(waitpid(tool, &status, 0), tool);
  if (told == "n") GTEST_SKIP() << "no room for a large file here";
  ASSERT_EQ(told, "y");
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool free = false;
  while (!(free = flock(fd, LOCK_EX | LOCK_NB) == 0) &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(fd);
  EXPECT_TRUE(free) << "the helper still holds the file long after the process ended";
}

}  // namespace
}  // namespace hillcast
