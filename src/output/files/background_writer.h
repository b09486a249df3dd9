// Hands buffers to the operating system on a thread of its own, so that the
// caller can fill the next buffer while the kernel copies the last one;
// where no thread can be started, each write is made at once instead.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "common/sized_thread.h"

struct iovec;

namespace hillcast {

class BackgroundWriter {
 public:
  struct Result {
    std::size_t done = 0;  // bytes the system took
    int error = 0;         // errno of the refusal, 0 when all were taken
  };

  BackgroundWriter();
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Starts writing size bytes of data to fd; data must stay untouched until
  // Wait returns. At most one write is under way.
  void Start(int fd, const char* data, std::size_t size);
  // Waits for the write under way, if any, and tells how it went.
  Result Wait();

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable cv_;
  int fd_ = -1;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool busy_ = false, quit_ = false;
  Result result_;
  SizedThread thread_;
};

// Writes size bytes, repeating short writes for the rest; a write that takes
// nothing of a non-empty request counts as a full disk (ENOSPC). Writing
// nothing (size 0) makes no call and succeeds.
BackgroundWriter::Result WriteFully(int fd, const char* data, std::size_t size) noexcept;
// The same for the pieces parts[0 .. count), in one gathered write where the
// system takes them all; parts is used up on the way. Empty pieces are passed
// over, wherever they stand: pieces that are all empty make no call.
BackgroundWriter::Result WriteFully(int fd, iovec* parts, std::size_t count) noexcept;

}  // namespace hillcast
