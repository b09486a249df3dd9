// The whole job after the form: ordering, derived quantities, compile, the
// scene file, the include file and the sweep. Shared by both front ends.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "job/run_parameters.h"
#include "formula/evaluation.h"
#include "sampler/progress_sink.h"

namespace hillcast {

struct JobOptions {
  int decimals = 2;          // places of every real in both files
  unsigned threads = 0;      // worker threads; 0: all cores
  bool space_check = true;   // refuse a job the file system cannot hold
};

struct JobSummary {
  std::string scene_file, mesh_file;
  std::uint64_t cells = 0;
  std::uint64_t bytes = 0;   // both files together
};

// Stops the run where the formula has no value at a point.
class FormulaFailure : public std::runtime_error {
 public:
  FormulaFailure(EvalFailure failure, Extended x, Extended z, std::string message)
      : std::runtime_error(message), failure_(failure), x_(x), z_(z) {}
  EvalFailure failure() const noexcept { return failure_; }
  Extended x() const noexcept { return x_; }
  Extended z() const noexcept { return z_; }
  // The documented exit status for this failure (200, 205 or 207).
  int exit_code() const noexcept;

 private:
  EvalFailure failure_;
  Extended x_, z_;
};

// Puts the ranges in order and derives the step sizes.
void OrderRanges(RunParameters& params);
// Throws Real6Overflow when a derived value has no Real6 form.
DerivedQuantities DeriveQuantities(const RunParameters& params);

// Everything that can be refused before a file is written: step counts below
// 1, derived quantities without a Real6 form, a sweep that cannot end, an
// output larger than the free space. Returns a one-line message, or nothing.
std::optional<std::string> CheckJob(const RunParameters& params, const JobOptions& options);

// Runs the job in the current directory. Throws RunTimeError on an output
// failure, FormulaFailure where the formula has no value, and lets through
// whatever the progress sink throws (a break).
JobSummary RunJob(const RunParameters& params, const JobOptions& options, ProgressSink& progress);

}  // namespace hillcast
