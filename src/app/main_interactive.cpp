// The interactive tool: one form, one run. Its command line takes the rows
// of the batch tool's option table that shape the files (--output-dir, the
// picture options such as --pretty), so that the form writes what the batch
// tool writes for the same fields and options; the form itself is the same.
#include <cstdio>
#include <string>
#include <vector>

#include "app/batch_args.h"
#include "common/standard_files.h"
#include "console/interactive.h"
#include "job/run_end.h"

int main(int argc, char** argv) {
  hillcast::PrepareProcess();
  const hillcast::FormParse parse =
      hillcast::ParseFormArguments(std::vector<std::string>(argv + 1, argv + argc));
  // Nothing else is taken: a word the tool does not know is refused rather
  // than passed over.
  if (!parse.options) {
    std::fprintf(stderr, "hillcast: %s\n", parse.error.c_str());
    return hillcast::kStatusRefused;
  }
  return hillcast::RunInteractive(*parse.options);
}
