// A thread with a stack of the size its owner chooses. A std::thread takes
// the process's stack limit (ulimit -s, 8 MB as a rule) of address space for
// its stack, and an address-space limit (ulimit -v) counts all of it, though
// the sweep's workers and the background writers use a few KB. The stack is
// the thread's own mapping, given back when the thread is joined: glibc
// keeps the stacks it allocates itself for later threads (up to 40 MB), so
// that a crew of workers dismissed under such a limit would leave its
// stacks taking the room that the fewer workers planned after it need.
// (The sanitized builds let glibc map the stack: their runtimes keep
// hundreds of KB of each thread's state on it.)
#pragma once
#include <pthread.h>

#include <cstddef>
#include <functional>

namespace hillcast {

// The stack of a thread that samples, formats or writes: it uses a few KB.
inline constexpr std::size_t kSmallThreadStack = 256 << 10;

class SizedThread {
 public:
  SizedThread() = default;
  ~SizedThread() { Join(); }
  SizedThread(const SizedThread&) = delete;
  SizedThread& operator=(const SizedThread&) = delete;

  // Runs body, which must not throw, on a new thread whose stack takes
  // stack_bytes (at least the system's least). False, with body not run, when
  // the system refuses the thread (a process limit, no memory for it).
  bool Start(std::size_t stack_bytes, std::function<void()> body) noexcept;
  bool running() const noexcept { return started_; }
  // Waits for the thread's end; nothing when none runs.
  void Join() noexcept;

 private:
  static void* Enter(void* self) noexcept;

  std::function<void()> body_;
  pthread_t thread_{};
  bool started_ = false;
  void* mapping_ = nullptr;  // the stack and its guard page below it
  std::size_t mapping_bytes_ = 0;
};

}  // namespace hillcast
