#include "output/files/late_release.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace hillcast {
namespace {

// The process's open descriptors, as /proc lists them; without /proc the
// first 1024.
std::vector<int> OpenDescriptors() {
  std::vector<int> fds;
  if (DIR* dir = opendir("/proc/self/fd")) {
    const int own = dirfd(dir);
    while (const dirent* d = readdir(dir)) {
      if (d->d_name[0] < '0' || d->d_name[0] > '9') continue;
      const int fd = std::atoi(d->d_name);
      if (fd != own) fds.push_back(fd);
    }
    closedir(dir);
    return fds;
  }
  for (int fd = 0; fd < 1024; ++fd) fds.push_back(fd);
  return fds;
}

bool Large(int fd) noexcept {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<std::uint64_t>(st.st_blocks) * 512 >= kLateReleaseBytes;
}

}  // namespace

void ReleaseAfterExit(std::span<const int> fds) noexcept {
  try {
    std::vector<int> large;
    for (const int fd : fds) {
      if (fd >= 0 && Large(fd)) large.push_back(fd);
    }
    if (large.empty()) return;
    // Everything else is closed in the child at once: a pipe or terminal it
    // kept open would hold up whoever waits for this process's output.
    std::vector<int> others;
    for (const int fd : OpenDescriptors()) {
      if (std::find(large.begin(), large.end(), fd) == large.end()) others.push_back(fd);
    }
    int end[2];
    if (pipe2(end, O_CLOEXEC) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
      // Only calls that are safe in the child of a process with threads.
      for (const int fd : others) {
        if (fd != end[0] && fd != end[1]) close(fd);
      }
      close(end[1]);
      char c;
      while (read(end[0], &c, 1) < 0 && errno == EINTR) {}
      _exit(0);  // the files go with the child's descriptors
    }
    close(end[0]);
    // The write end stays open until this process ends, which is the
    // child's signal; where no child started it is closed now.
    if (pid < 0) close(end[1]);
  } catch (...) {  // no memory for the lists: the files are freed in place
  }
}

}  // namespace hillcast
