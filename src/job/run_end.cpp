/*
 * Maps the ways a run can stop to an exit status and its texts. EndOfStoppedRun sorts the
 * exception in flight, FailureStatus sorts evaluation failures, and RaiseAgain covers signals. One
 * static table feeds the batch tool's help text.
 */
#include "job/run_end.h"

#include <csignal>
#include <new>

#include "common/break_signals.h"
#include "job/job.h"
#include "output/files/runtime_error.h"

namespace hillcast {

int RaiseAgain(int signal_number) {
  // The handlers must go first, or the raised signal would reach them again instead of ending the
  // process. If raise returns, SIGTERM (15) gives 128 + 15 = 143.
  RemoveBreakHandlers();
  std::raise(signal_number);
  return kStatusSignalBase + signal_number;
}

int FailureStatus(EvalFailure failure) noexcept {
  switch (failure) {
    case EvalFailure::kDivisionByZero:
    case EvalFailure::kNegativeExponentOfZero: return kStatusDivisionByZero;
    case EvalFailure::kResultTooLarge: return kStatusOverflow;
    default: return kStatusInvalidOperation;
  }
}

std::span<const ExitStatusGroup> ExitStatusGroups() noexcept {
  // Unused places in statuses are 0, the same number as kStatusDone, so read them through
  // numbers(), which stops at count. Status 1 has two rows because its meaning differs between the
  // tools.
  static constexpr ExitStatusGroup kGroups[] = {
      {{kStatusDone}, 1, "done", true, true},
      {{kStatusCannotWrite}, 1, "the --help or --version text could not be written", true, false},
      {{kStatusCannotStart}, 1, "no usable terminal", false, true},
      {{kStatusRefused}, 1, "refused input", true, false},
      {{kPathNotFound, kTooManyOpenFiles, kAccessDenied},
       3,
       "an output file could not be created (path not found, too many open files, access denied)",
       true,
       true},
      {{kDiskFull}, 1, "disk full", true, true},
      {{kHeapExhausted}, 1, "out of memory", true, true},
      {{kStatusDivisionByZero, kStatusOverflow, kStatusInvalidOperation},
       3,
       "the formula has no value at a point of the grid",
       true,
       true},
      {{kStatusRenderNotStarted, kStatusRenderFailed},
       2,
       "with --render: POV-Ray not found, POV-Ray failed (the files are written)",
       true,
       false},
      {{kStatusBreak}, 1, "broken off (Ctrl+C, SIGTERM, SIGHUP)", false, true},
  };
  return kGroups;
}

std::string BatchExitStatusList() {
  std::string list;
  for (const ExitStatusGroup& group : ExitStatusGroups()) {
    if (!group.batch) continue;
    if (!list.empty()) list += "; ";
    // Numbers of one group share its meaning, as in "6, 7 with --render: ...".
    for (std::size_t i = 0; i < group.numbers().size(); ++i) {
      list += (i > 0 ? ", " : "") + std::to_string(group.numbers()[i]);
    }
    list += " ";
    list += group.meaning;
  }
  return list + ".";
}

RunEnd EndOfStoppedRun(FailureTold where) {
  try {
    // Rethrows the exception being handled so that the clauses below can sort it by type; with
    // none in flight, this ends the program through std::terminate.
    throw;
  } catch (const RunTimeError& error) {
    return RunEnd{error.number(), error.Report(), error.what()};
  } catch (const FormulaFailure& failure) {
    // The message goes into report or detail, not both, whereas a RunTimeError fills the two.
    if (where == FailureTold::kAsReport) return RunEnd{failure.exit_code(), failure.what(), {}};
    return RunEnd{failure.exit_code(), {}, failure.what()};
  } catch (const std::bad_alloc&) {
    return RunEnd{kHeapExhausted, RunTimeError(kHeapExhausted, 0, {}).Report(), "out of memory"};
  }
}

}  // namespace hillcast
