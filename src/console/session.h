// The run as the interactive tool makes it: the form, the job with its
// progress, the end sequence; and how the tool ends.
#pragma once
#include <string>

#include "console/console.h"
#include "job/run_end.h"

namespace hillcast {

// The report goes to standard output once the console is closed.
struct SessionEnd : RunEnd {
  int signal_number = 0;  // a terminating signal to raise again at the end
};

// Runs the whole session on `console` in the current directory. A break
// writes "^C" and a line end on the console; every other ending is told in
// the result, with the console still open.
// output_dir: the folder the files go into, as given on the command line
// ("": the current one).
SessionEnd RunSession(Console& console, const std::string& output_dir = {});

}  // namespace hillcast
