#include "common/break_signals.h"

#include <csignal>

namespace hillcast {
namespace {

volatile std::sig_atomic_t break_signal = 0;

extern "C" void NoteBreak(int signal_number) { break_signal = signal_number; }

constexpr int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void InstallBreakHandlers() {
  struct sigaction action {};
  action.sa_handler = NoteBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read returns at once
  for (const int signal_number : kBreakSignals) sigaction(signal_number, &action, nullptr);
}

int PendingBreakSignal() noexcept { return break_signal; }

void RemoveBreakHandlers() {
  for (const int signal_number : kBreakSignals) std::signal(signal_number, SIG_DFL);
}

}  // namespace hillcast
