// Ctrl+C and the terminating signals, noticed by polling.
#pragma once
#include <exception>

namespace hillcast {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP. They only note the
// signal, without SA_RESTART, so that a blocking call returns at once; the
// console, the sweep and the evaluator's long loops look for it.
void InstallBreakHandlers();
// The last of those signals received, or 0.
int PendingBreakSignal() noexcept;
// Notes a break as the handler of `signal_number` would, for a cause the
// tool finds itself: a terminal that hung up while SIGHUP could not reach
// the tool. The sweep's workers and long evaluations then stop as for the
// signal.
void NoteBreakSignal(int signal_number) noexcept;
// Puts the default actions back (before a signal is raised again to end).
void RemoveBreakHandlers();

// Thrown where a run notices a pending break signal; whoever ends the tool
// catches it.
class RunStopped : public std::exception {
 public:
  explicit RunStopped(int signal_number) noexcept : signal_number_(signal_number) {}
  int signal_number() const noexcept { return signal_number_; }
  const char* what() const noexcept override { return "stopped by a signal"; }

 private:
  int signal_number_;
};

// Throws RunStopped when a break signal is pending.
inline void ThrowIfStopped() {
  if (const int signal_number = PendingBreakSignal()) throw RunStopped(signal_number);
}

}  // namespace hillcast
