// Every SIGWINCH counted, so that a resize is noticed even when the terminal
// ends at the size it had: the terminal may have dropped the cells it could
// not show meanwhile, so the screen is sent again whole.
#pragma once

namespace hillcast {

// Starts counting; the handler installed before (curses' own, which makes
// its next key read return KEY_RESIZE) still runs at every signal.
void WatchResizeSignals();
// Puts the earlier handler back.
void StopWatchingResizeSignals();
// How many SIGWINCH have arrived since the watch began; wraps around.
unsigned ResizeSignalCount() noexcept;

}  // namespace hillcast
