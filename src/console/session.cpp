#include "console/session.h"

#include <csignal>

#include "common/break_signals.h"
#include "common/colours.h"
#include "console/console_progress.h"
#include "console/end_sequence.h"
#include "console/form.h"
#include "job/job.h"
#include "job/output_formats.h"

namespace hillcast {
namespace {

// The options the command line gave (the form's files as the batch tool
// writes them); the sweep on every core and the free-space check always.
JobOptions InteractiveOptions(JobOptions options) {
  options.threads = 0;
  options.space_check = true;
  return options;
}

// Returns the scene's warning, or "".
std::string RunJobWithProgress(Console& console, const JobOptions& given) {
  const JobOptions options = InteractiveOptions(given);
  const Job job = RunForm(
      console, [&](const FieldTexts& typed) { return PrepareJob(typed, options); },
      FormatOf(options.format).name_use());
  console.SetForeground(kWhite);
  console.SetBackground(kBlack);
  ConsoleProgress progress(console);
  return RunJob(job, progress).scene_warning;
}

// Ctrl+C empties the keyboard buffer and says "^C"; a terminating signal
// ends the tool quietly and is raised again once the terminal is restored.
SessionEnd EndAfterBreak(Console& console, int signal_number) {
  if (signal_number != SIGINT) return SessionEnd{{kStatusBreak, {}, {}}, signal_number, {}};
  console.FlushInput();
  console.Write("^C");
  console.WriteLineEnd();
  console.Present();
  return SessionEnd{{kStatusBreak, {}, {}}, 0, {}};
}

}  // namespace

SessionEnd RunSession(Console& console, const JobOptions& options) {
  try {
    SessionEnd end;
    end.note = RunJobWithProgress(console, options);
    RunEndSequence(console);
    return end;
  } catch (const ConsoleBreak& stop) {
    return EndAfterBreak(console, stop.signal_number());
  } catch (const RunStopped& stop) {
    return EndAfterBreak(console, stop.signal_number());
  } catch (...) {
    return SessionEnd{EndOfStoppedRun(FailureTold::kAsReport), 0, {}};
  }
}

}  // namespace hillcast
