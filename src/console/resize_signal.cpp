#include "console/resize_signal.h"

#include <atomic>
#include <csignal>

namespace hillcast {
namespace {

// The signal can reach any thread of the process, so the count is an
// atomic, lock-free and thus safe in a handler.
std::atomic<unsigned> resize_signals{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

struct sigaction earlier_action {};
bool watching = false;

extern "C" void NoteResize(int signal_number, siginfo_t* info, void* context) {
  resize_signals.fetch_add(1, std::memory_order_relaxed);
  if ((earlier_action.sa_flags & SA_SIGINFO) != 0) {
    if (earlier_action.sa_sigaction != nullptr) {
      earlier_action.sa_sigaction(signal_number, info, context);
    }
  } else if (earlier_action.sa_handler != SIG_DFL && earlier_action.sa_handler != SIG_IGN) {
    earlier_action.sa_handler(signal_number);
  }
}

}  // namespace

void WatchResizeSignals() {
  if (watching) return;
  struct sigaction action {};
  action.sa_sigaction = NoteResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a waiting read returns at once
  watching = sigaction(SIGWINCH, &action, &earlier_action) == 0;
}

void StopWatchingResizeSignals() {
  if (!watching) return;
  sigaction(SIGWINCH, &earlier_action, nullptr);
  watching = false;
}

unsigned ResizeSignalCount() noexcept { return resize_signals.load(std::memory_order_relaxed); }

}  // namespace hillcast
