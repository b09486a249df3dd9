// The interactive tool from start to end.
#pragma once

namespace hillcast {

// Checks the terminal, runs the session on it and gives the terminal back.
// Returns the exit code.
int RunInteractive();

}  // namespace hillcast
