#include "job/run_end.h"

#include <csignal>
#include <new>

#include "common/break_signals.h"
#include "job/job.h"
#include "output/files/runtime_error.h"

namespace hillcast {

int RaiseAgain(int signal_number) {
  RemoveBreakHandlers();
  std::raise(signal_number);
  return kStatusSignalBase + signal_number;
}

int FailureStatus(EvalFailure failure) noexcept {
  switch (failure) {
    case EvalFailure::kDivisionByZero:
    case EvalFailure::kNegativeExponentOfZero: return 200;  // division by zero
    case EvalFailure::kResultTooLarge: return 205;          // floating-point overflow
    default: return 207;                                    // invalid floating-point operation
  }
}

RunEnd EndOfStoppedRun(FailureTold where) {
  try {
    throw;
  } catch (const RunTimeError& error) {
    return RunEnd{error.number(), error.Report(), error.what()};
  } catch (const FormulaFailure& failure) {
    if (where == FailureTold::kAsReport) return RunEnd{failure.exit_code(), failure.what(), {}};
    return RunEnd{failure.exit_code(), {}, failure.what()};
  } catch (const std::bad_alloc&) {
    return RunEnd{kHeapExhausted, RunTimeError(kHeapExhausted, 0, {}).Report(), "out of memory"};
  }
}

}  // namespace hillcast
