// The interactive tool: one form, one run, no arguments.
#include <csignal>

#include "console/interactive.h"

int main() {
  // A file-size limit must fail the write (a run-time error), not kill the tool.
  std::signal(SIGXFSZ, SIG_IGN);
  return hillcast::RunInteractive();
}
