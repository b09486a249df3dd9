// The interactive tool from start to end.
#pragma once
#include <string>

#include "job/job.h"

namespace hillcast {

// Checks the terminal, runs the session on it and gives the terminal back.
// Returns the exit code.
int RunInteractive(const JobOptions& options = {});

}  // namespace hillcast
