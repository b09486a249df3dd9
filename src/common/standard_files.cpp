#include "common/standard_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>

namespace hillcast {

void PrepareProcess() noexcept {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is fd itself: the ones below it are open.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  std::set_terminate(EndAsHeapExhausted);
}

void EndAsHeapExhausted() noexcept {
  static constexpr char kReport[] = "Runtime error 203 at 0000:0000.\n";
  // Nothing that allocates: a plain write, then the end without unwinding.
  [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, kReport, sizeof kReport - 1);
  std::_Exit(203);
}

}  // namespace hillcast
