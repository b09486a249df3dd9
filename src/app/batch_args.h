// Turns the batch tool's command line into run parameters, with the same
// rules and messages as the form's fields.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "job/job.h"
#include "job/run_parameters.h"

namespace hillcast {

struct BatchRequest {
  enum Action { kRun, kHelp, kVersion } action = kRun;
  RunParameters params;
  JobOptions options;
  bool quiet = false;
};

// Returns the request, or a one-line message naming the option at fault.
struct BatchParse {
  std::optional<BatchRequest> request;
  std::string error;
};
BatchParse ParseBatchArguments(const std::vector<std::string>& args);

// The worker threads for --threads N (0 when not given: all cores). More
// workers than cores would only take turns on them, at the cost of their
// waits and wake-ups, so a request is held to the cores.
unsigned WorkerThreads(unsigned requested, unsigned cores);

std::string BatchHelpText();

}  // namespace hillcast
