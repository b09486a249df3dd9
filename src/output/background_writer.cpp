/*
 * Writes one buffer at a time on a second thread while the caller goes on. Start posts the buffer,
 * Loop writes it and Wait collects the result, with busy_ marking the hand-over under mutex_. Only
 * the pointer is kept, so the data must stay unchanged until Wait returns.
 */
#include "output/background_writer.h"

#include <unistd.h>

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
    // A write of 0 bytes sets no errno, so it is reported as a full disk.
    r.error = n == 0 ? ENOSPC : errno;
    break;
  }
  return r;
}

BackgroundWriter::BackgroundWriter() : thread_([this] { Loop(); }) {}

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void BackgroundWriter::Start(int fd, const char* data, std::size_t size) {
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
  // Cleared so that a second Wait does not report the same error again.
  result_ = {};
  return r;
}

void BackgroundWriter::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    cv_.wait(lock, [&] { return busy_ || quit_; });
    // Tested before quit_, so a posted buffer is still written when the destructor runs.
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
