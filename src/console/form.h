// The form phase: draws the screen and reads the eight fields.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "console/console.h"
#include "job/job.h"

namespace hillcast {

// Makes the job of the eight accepted field texts, or refuses the set
// (PrepareJob with the tool's options).
using JobPreparer = std::function<PreparedJob(const FieldTexts&)>;

// Draws the form and reads the fields in order, each until it is accepted.
// When `prepare` refuses the whole set, its message is shown and the six
// number fields are read again; the formula and the name are kept. Leaves the
// colours at white on cyan. Throws ConsoleBreak on a break. `names`: what
// the run's files ask of the name field (FormatRow::name_use).
Job RunForm(Console& console, const JobPreparer& prepare, NameUse names = NameUse::kPovRayFiles);

}  // namespace hillcast
