// The interactive tool: one form, one run, no arguments.
#include "console/interactive.h"

int main() { return hillcast::RunInteractive(); }
