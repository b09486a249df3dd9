// Turns the batch tool's command line into the eight field texts and the
// job options; the fields are read and checked by PrepareJob, with the same
// rules as the form's.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/render_runner.h"
#include "job/fields.h"
#include "job/job.h"

namespace hillcast {

struct BatchRequest {
  enum Action { kRun, kExplain, kHelp, kVersion } action = kRun;
  FieldTexts fields;
  FieldSet given{};  // the fields on the command line (all of them for kRun)
  JobOptions options;
  // An option the run cannot use. A field at fault is told first, so this
  // waits until the fields have been read.
  std::string options_problem;
  bool quiet = false;
  std::optional<RenderSize> render;  // --render: POV-Ray makes NAME.png
};

// The message for a refused field, naming its option ("--x1: ..."), or for a
// refused set of fields.
std::string BatchRefusalText(const JobRefusal& refusal, const FieldTexts& fields);

// Returns the request, or a one-line message naming the option at fault.
struct BatchParse {
  std::optional<BatchRequest> request;
  std::string error;
};
BatchParse ParseBatchArguments(const std::vector<std::string>& args);

// The interactive tool's command line: the rows of the same option table
// that shape the files (BatchOption::form), read and applied by the same
// rules, so that the form writes what the batch tool writes for the same
// fields and options. Any other argument is refused.
struct FormParse {
  std::optional<JobOptions> options;
  std::string error;  // the message naming the argument at fault
};
FormParse ParseFormArguments(const std::vector<std::string>& args);
// "--decimals, --normals, ...": the options the form takes.
std::string FormOptionList();

// The worker threads for --threads N: 0 when not given, the sweep's default
// (SweepWorkers: all cores, the writer on one and the workers on the
// others). More workers than cores would only take turns on them, at the
// cost of their waits and wake-ups, so a request is held to the cores.
unsigned WorkerThreads(unsigned requested, unsigned cores);

std::string BatchHelpText();

// A command-line text as it may be shown on a terminal (cut, control
// characters and bytes above 127 as \xNN).
std::string ShownArgument(std::string_view text);

}  // namespace hillcast
