// How a run of either program ends: the exit statuses in one place (the
// table ExitStatusGroups, from which the batch tool's --help lists them), and
// the report and plain words of a run that stopped. Besides the table, either
// tool ended by signal N raises it again, so that the shell sees it (128 + N
// where it cannot be raised).
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "formula/evaluation.h"

namespace hillcast {

inline constexpr int kStatusDone = 0;
inline constexpr int kStatusCannotStart = 1;
inline constexpr int kStatusCannotWrite = 1;
inline constexpr int kStatusRefused = 2;
inline constexpr int kStatusRenderNotStarted = 6;
inline constexpr int kStatusRenderFailed = 7;
inline constexpr int kStatusSignalBase = 128;
inline constexpr int kStatusBreak = 255;
// A point without value (FailureStatus): division by zero, floating-point
// overflow, invalid floating-point operation.
inline constexpr int kStatusDivisionByZero = 200;
inline constexpr int kStatusOverflow = 205;
inline constexpr int kStatusInvalidOperation = 207;

// Statuses of one meaning, and which tool can end with them.
struct ExitStatusGroup {
  std::array<int, 3> statuses;  // the first `count`
  int count;
  std::string_view meaning;  // after the numbers in --help: "2 refused input"
  bool batch, interactive;
  std::span<const int> numbers() const noexcept {
    return std::span<const int>(statuses).first(static_cast<std::size_t>(count));
  }
};

// Every exit status of either tool, in the order --help lists them.
std::span<const ExitStatusGroup> ExitStatusGroups() noexcept;
// The batch tool's statuses as --help lists them after "Exit status: ":
// "0 done; 2 refused input; ...", ending with ".".
std::string BatchExitStatusList();

// Ends the tool as signal N would, so that the shell sees the signal: the
// default action put back and the signal raised again. Returns only when the
// signal is blocked, with the status a shell gives for it, 128 + N.
int RaiseAgain(int signal_number);

// kStatusDivisionByZero, kStatusOverflow or kStatusInvalidOperation.
int FailureStatus(EvalFailure failure) noexcept;

struct RunEnd {
  int status = kStatusDone;
  std::string report;  // for standard output: "Runtime error NNN at XXXX:XXXX."
  std::string detail;  // in plain words, for standard error
};

// Where the message of a point without value goes: the interactive tool makes
// it its report, the one line left on the terminal; the batch tool writes it
// to standard error, beside its summary line.
enum class FailureTold { kAsReport, kAsDetail };

// Called inside a catch block: the end of a run stopped by the exception
// being handled, a run-time error, a point without value (FormulaFailure) or
// a failed allocation (run-time error 203). Rethrows any other exception.
RunEnd EndOfStoppedRun(FailureTold where);

}  // namespace hillcast
