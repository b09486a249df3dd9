// The end of a run that went through.
#pragma once
#include "console/console.h"

namespace hillcast {

// The Ready line, the tone, the wait for a key (which is left waiting for
// whatever reads the keyboard next) and the farewell. Throws ConsoleBreak on
// a break during the wait.
void RunEndSequence(Console& console);

}  // namespace hillcast
