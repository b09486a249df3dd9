#include "output/files/background_writer.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace hillcast {

BackgroundWriter::Result WriteFully(int fd, const char* data, std::size_t size) noexcept {
  BackgroundWriter::Result r;
  while (r.done < size) {
    const ssize_t n = ::write(fd, data + r.done, size - r.done);
    if (n > 0) {
      r.done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    r.error = n == 0 ? ENOSPC : errno;
    break;
  }
  return r;
}

BackgroundWriter::Result WriteFully(int fd, iovec* parts, std::size_t count) noexcept {
  constexpr std::size_t kMostParts = 1024;  // IOV_MAX on Linux
  BackgroundWriter::Result r;
  for (;;) {
    // Empty parts are passed over: a gathered write of nothing returns 0,
    // which only means a full disk when bytes were asked for.
    for (; count > 0 && parts->iov_len == 0; --count) ++parts;
    if (count == 0) break;
    const ssize_t n = ::writev(fd, parts, static_cast<int>(std::min(count, kMostParts)));
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      r.error = n == 0 ? ENOSPC : errno;
      break;
    }
    r.done += static_cast<std::size_t>(n);
    auto taken = static_cast<std::size_t>(n);
    for (; count > 0 && taken >= parts->iov_len; --count, ++parts) taken -= parts->iov_len;
    if (count > 0) {
      parts->iov_base = static_cast<char*>(parts->iov_base) + taken;
      parts->iov_len -= taken;
    }
  }
  return r;
}

// A thread that cannot be started (a process or address-space limit) is no
// failure: every write is then made in Start, on the caller's thread.
BackgroundWriter::BackgroundWriter() {
  thread_.Start(kSmallThreadStack, [this] { Loop(); });
}

BackgroundWriter::~BackgroundWriter() {
  if (!thread_.running()) return;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  cv_.notify_all();
  thread_.Join();
}

void BackgroundWriter::Start(int fd, const char* data, std::size_t size) {
  if (!thread_.running()) {
    result_ = WriteFully(fd, data, size);
    return;
  }
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return !busy_; });
  fd_ = fd;
  data_ = data;
  size_ = size;
  busy_ = true;
  cv_.notify_all();
}

BackgroundWriter::Result BackgroundWriter::Wait() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return !busy_; });
  Result r = result_;
  result_ = {};
  return r;
}

void BackgroundWriter::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    cv_.wait(lock, [&] { return busy_ || quit_; });
    if (busy_) {
      lock.unlock();
      const Result r = WriteFully(fd_, data_, size_);
      lock.lock();
      result_ = r;
      busy_ = false;
      cv_.notify_all();
    } else if (quit_) {
      return;
    }
  }
}

}  // namespace hillcast
