// Ctrl+C and the terminating signals, noticed by polling.
#pragma once

namespace hillcast {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP. They only note the
// signal; the console polls for it while it reads keys and shows progress.
void InstallBreakHandlers();
// The last of those signals received, or 0.
int PendingBreakSignal();
// Puts the default actions back (before a signal is raised again to end).
void RemoveBreakHandlers();

}  // namespace hillcast
