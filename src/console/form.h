// The form phase: draws the screen and reads the eight fields.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "console/console.h"
#include "job/run_parameters.h"

namespace hillcast {

// Refuses, with a one-line message, a set of fields the run cannot use.
using JobCheck = std::function<std::optional<std::string>(const RunParameters&)>;

// Draws the form and reads the fields in order, each until it is accepted.
// When `check_job` refuses the whole set, its message is shown and the six
// number fields are read again; the formula and the name are kept. Leaves the
// colours at white on cyan. Throws ConsoleBreak on a break.
RunParameters RunForm(Console& console, const JobCheck& check_job);

}  // namespace hillcast
