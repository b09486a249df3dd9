// How a run of either program ends: the exit statuses in one place, and the
// report and plain words of a run that stopped.
//
//   0         done
//   1         the interactive tool cannot start (no usable terminal); the
//             batch tool cannot write its --help or --version text
//   2         the batch tool refused a field or an option
//   3, 4, 5, 101, 203   run-time errors (RunTimeErrorNumber), with their report
//   6, 7      the batch tool's --render: POV-Ray not started, or failed (the
//             files are written)
//   128 + N   either tool ended by signal N (raised again, so the shell sees
//             it; this status when it could not be raised)
//   200, 205, 207       the formula has no value at a point (FailureStatus)
//   255       the interactive tool was broken off (Ctrl+C, SIGTERM, SIGHUP)
#pragma once
#include <string>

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

// Ends the tool as signal N would, so that the shell sees the signal: the
// default action put back and the signal raised again. Returns only when the
// signal is blocked, with the status a shell gives for it, 128 + N.
int RaiseAgain(int signal_number);

// 200 division by zero, 205 floating-point overflow, 207 invalid
// floating-point operation.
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
