#include "common/break_signals.h"

#include <atomic>
#include <csignal>

namespace hillcast {
namespace {

// Written by the handler, read by every thread of the sweep: a volatile
// sig_atomic_t is safe only within the thread the signal interrupts, a
// lock-free atomic in all of them (and in a signal handler). Relaxed: the
// flag orders nothing else.
std::atomic<int> break_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void NoteBreak(int signal_number) {
  break_signal.store(signal_number, std::memory_order_relaxed);
}

constexpr int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void InstallBreakHandlers() {
  struct sigaction action {};
  action.sa_handler = NoteBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read returns at once
  for (const int signal_number : kBreakSignals) sigaction(signal_number, &action, nullptr);
}

int PendingBreakSignal() noexcept { return break_signal.load(std::memory_order_relaxed); }

void NoteBreakSignal(int signal_number) noexcept {
  break_signal.store(signal_number, std::memory_order_relaxed);
}

void RemoveBreakHandlers() {
  for (const int signal_number : kBreakSignals) std::signal(signal_number, SIG_DFL);
}

}  // namespace hillcast
