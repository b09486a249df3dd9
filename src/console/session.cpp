#include "console/session.h"

#include <csignal>
#include <new>

#include "common/colours.h"
#include "console/console_progress.h"
#include "console/end_sequence.h"
#include "console/form.h"
#include "job/job.h"
#include "output/runtime_error.h"

namespace hillcast {
namespace {

constexpr int kBreakExitCode = 255;

JobOptions InteractiveOptions() {
  JobOptions options;
  options.decimals = 2;
  options.threads = 0;
  options.space_check = true;
  return options;
}

void RunJobWithProgress(Console& console) {
  const JobOptions options = InteractiveOptions();
  const Job job =
      RunForm(console, [&](const FieldTexts& typed) { return PrepareJob(typed, options); });
  console.SetForeground(kWhite);
  console.SetBackground(kBlack);
  ConsoleProgress progress(console);
  RunJob(job, progress);
}

// Ctrl+C empties the keyboard buffer and says "^C"; a terminating signal
// ends the tool quietly and is raised again once the terminal is restored.
SessionEnd EndAfterBreak(Console& console, int signal_number) {
  if (signal_number != SIGINT) return SessionEnd{kBreakExitCode, {}, {}, signal_number};
  console.FlushInput();
  console.Write("^C");
  console.WriteLineEnd();
  console.Present();
  return SessionEnd{kBreakExitCode, {}, {}, 0};
}

}  // namespace

SessionEnd RunSession(Console& console) {
  try {
    RunJobWithProgress(console);
    RunEndSequence(console);
    return SessionEnd{};
  } catch (const ConsoleBreak& stop) {
    return EndAfterBreak(console, stop.signal_number());
  } catch (const RunTimeError& error) {
    return SessionEnd{error.number(), error.Report(), error.what(), 0};
  } catch (const FormulaFailure& failure) {
    return SessionEnd{failure.exit_code(), failure.what(), {}, 0};
  } catch (const std::bad_alloc&) {
    return SessionEnd{kHeapExhausted, "Runtime error 203 at 0000:0000.", "out of memory", 0};
  }
}

}  // namespace hillcast
