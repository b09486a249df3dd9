// The run as the interactive tool makes it: the form, the job with its
// progress, the end sequence; and how the tool ends.
#pragma once
#include <string>

#include "console/console.h"
#include "job/job.h"
#include "job/run_end.h"

namespace hillcast {

// The report goes to standard output once the console is closed.
struct SessionEnd : RunEnd {
  int signal_number = 0;  // a terminating signal to raise again at the end
  // What the batch tool would say after its summary (the scene's warning),
  // for standard error once the console is closed; the form stays as it is.
  std::string note;
};

// Runs the whole session on `console` in the current directory. A break
// writes "^C" and a line end on the console; every other ending is told in
// the result, with the console still open.
// options: those of the command line (the folder, the picture options).
SessionEnd RunSession(Console& console, const JobOptions& options = {});

}  // namespace hillcast
