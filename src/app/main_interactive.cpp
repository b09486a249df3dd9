// The interactive tool: one form, one run, no arguments.
#include "common/standard_files.h"
#include "console/interactive.h"

int main() {
  hillcast::PrepareProcess();
  return hillcast::RunInteractive();
}
