// hillcast-batch: the whole job from the command line.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/batch_args.h"
#include "app/batch_explain.h"
#include "app/progress_bar.h"
#include "app/render_runner.h"
#include "common/break_signals.h"
#include "common/standard_files.h"
#include "job/job.h"
#include "job/reading_notes.h"
#include "job/run_end.h"

using namespace hillcast;

namespace {

// --render: POV-Ray turns the files in place into NAME.png, its progress on
// the bar when there is one.
int Render(const BatchRequest& request, const Job& job, ProgressBar* bar) {
  const RenderRequest render{job.shown(job.scene_file()),
                             job.shown(OutputFileName(job.params().SceneName, kPictureExtension)),
                             *request.render};
  RenderContext context;
  if (bar) {
    bar->ShowRender(RenderProgress{});
    context.show_progress = [bar](const RenderProgress& progress) { bar->ShowRender(progress); };
    context.tick = [bar] { bar->TickRender(); };
  }
  const auto start = std::chrono::steady_clock::now();
  const RenderOutcome outcome = RenderPicture(render, context);
  if (bar) bar->Clear();
  for (const std::string& warning : outcome.warnings) {
    std::cerr << "hillcast-batch: POV-Ray: " << warning << "\n";
  }
  if (outcome.kind != RenderOutcome::kDone) {
    std::cerr << outcome.report_tail << "hillcast-batch: " << outcome.message << "\n";
    return outcome.kind == RenderOutcome::kNotStarted ? kStatusRenderNotStarted
                                                      : kStatusRenderFailed;
  }
  if (!request.quiet) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %d x %d pixels, rendered by POV-Ray in %.2f s\n", render.picture_file.c_str(),
                render.size.width, render.size.height, seconds);
    std::fflush(stdout);
  }
  return 0;
}

int Refuse(const std::string& message) {
  std::cerr << "hillcast-batch: " << message << "\n";
  return kStatusRefused;
}

// The help or version text, which is all the user asked for: a text that
// cannot be written (a full disk, a closed pipe) is a failure.
int WriteAnswer(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return kStatusDone;
  const int err = errno;
  std::fprintf(stderr, "hillcast-batch: cannot write to standard output: %s\n", std::strerror(err));
  return kStatusCannotWrite;
}

// The plain words go to standard error, the report to standard output. A
// report that cannot be written (a reader that has gone) leaves the status.
int Tell(const RunEnd& end) {
  if (!end.detail.empty()) std::cerr << "hillcast-batch: " << end.detail << "\n";
  if (!end.report.empty()) std::cout << end.report << std::endl;
  return end.status;
}

// *done: the job's files are committed and nothing is left to do, so that a
// break signal that came after the commit no longer changes the status.
int Run(const BatchRequest& request, bool* done) {
  const PreparedJob prepared = PrepareJob(request.fields, request.options);
  const JobRefusal* refusal = std::get_if<JobRefusal>(&prepared);
  // A field at fault comes first, then an option, then the set as a whole.
  if (refusal && refusal->field) return Refuse(BatchRefusalText(*refusal, request.fields));
  if (!request.options_problem.empty()) return Refuse(request.options_problem);
  if (refusal) return Refuse(BatchRefusalText(*refusal, request.fields));
  const Job& job = std::get<Job>(prepared);
  // What the run may not draw as its fields seem to say, before it starts.
  for (const std::string& note : JobNotes(job, request.fields))
    std::cerr << "note: " << note << "\n";
  const bool show_bar = !request.quiet && isatty(STDERR_FILENO);
  std::unique_ptr<ProgressSink> progress;
  ProgressBar* bar = nullptr;
  if (show_bar) {
    auto owned = std::make_unique<ProgressBar>(stderr);
    bar = owned.get();
    progress = std::move(owned);
  } else {
    progress = std::make_unique<NullProgress>();
  }
  const auto start = std::chrono::steady_clock::now();
  try {
    const JobSummary s = RunJob(job, *progress);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!request.quiet) {
      std::string files;
      for (const std::string& file : s.files) files += (files.empty() ? "" : ", ") + file;
      std::printf("%s: %llu cells, %llu triangles, %llu vertices, %llu bytes, %.2f s",
                  files.c_str(), static_cast<unsigned long long>(s.cells),
                  static_cast<unsigned long long>(s.faces),
                  static_cast<unsigned long long>(s.vertices),
                  static_cast<unsigned long long>(s.bytes), seconds);
      if (!s.note.empty()) std::printf(", %s", s.note.c_str());
      if (request.options.holes) {
        std::printf(", %llu cells cut, %llu cells left out",
                    static_cast<unsigned long long>(s.cells_cut),
                    static_cast<unsigned long long>(s.cells_left_out));
      }
      if (!s.scene_note.empty()) std::printf(", %s", s.scene_note.c_str());
      std::printf("\n");
      std::fflush(stdout);
    }
    // Told as the notes before the run are, also when quiet.
    if (!s.scene_warning.empty()) std::cerr << "note: " << s.scene_warning << "\n";
    // --render is a phase of its own, which a break signal still ends; once
    // the picture is in place (or the render failed) nothing is left to stop.
    const int status = request.render ? Render(request, job, bar) : kStatusDone;
    *done = true;
    return status;
  } catch (const RunStopped&) {
    if (bar) bar->Clear();
    throw;
  } catch (const SolidRefusal& no_solid) {
    if (bar) bar->Clear();
    return Refuse(std::string("--solid: ") + no_solid.what());
  } catch (const ClipRefusal& nothing_left) {
    if (bar) bar->Clear();
    return Refuse(std::string("--clip: ") + nothing_left.what());
  } catch (...) {
    if (bar) bar->Clear();
    return Tell(EndOfStoppedRun(FailureTold::kAsDetail));
  }
}

// A break signal ends the tool as the signal would have, once the files
// being written are gone; the shell sees the signal.
[[noreturn]] void EndBySignal(int signal_number) { std::_Exit(RaiseAgain(signal_number)); }

int Main(int argc, char** argv, bool* done) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const BatchParse parse = ParseBatchArguments(args);
  if (!parse.request) return Refuse(parse.error);
  switch (parse.request->action) {
    case BatchRequest::kHelp: return WriteAnswer(BatchHelpText());
    case BatchRequest::kVersion:
      return WriteAnswer(std::string("hillcast-batch ") + HILLCAST_VERSION + "\n");
    case BatchRequest::kExplain: {
      const BatchExplanation explanation = ExplainRequest(*parse.request);
      if (!explanation.refusal.empty()) return Refuse(explanation.refusal);
      return WriteAnswer(explanation.text);
    }
    case BatchRequest::kRun: break;
  }
  return Run(*parse.request, done);
}

}  // namespace

int main(int argc, char** argv) {
  PrepareProcess();
  InstallBreakHandlers();
  int status;
  bool done = false;
  try {
    status = Main(argc, argv, &done);
  } catch (const RunStopped& stop) {
    EndBySignal(stop.signal_number());
  } catch (...) {
    status = Tell(EndOfStoppedRun(FailureTold::kAsDetail));
  }
  if (const int signal_number = PendingBreakSignal(); signal_number != 0 && !done) {
    EndBySignal(signal_number);
  }
  return status;
}
