// hillcast-batch: the whole job from the command line.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/batch_args.h"
#include "job/job.h"
#include "app/progress_bar.h"
#include "app/render_runner.h"
#include "output/runtime_error.h"

using namespace hillcast;

namespace {

constexpr int kRefused = 2;

// --render: POV-Ray turns the files in place into NAME.png.
int Render(const BatchRequest& request, const JobSummary& job) {
  // NAME.png beside NAME.pov.
  const std::string name = job.scene_file.substr(0, job.scene_file.size() - 4);
  const RenderRequest render{job.scene_file, name + ".png", *request.render};
  const auto start = std::chrono::steady_clock::now();
  const RenderOutcome outcome = RenderPicture(render);
  for (const std::string& warning : outcome.warnings) {
    std::cerr << "hillcast-batch: POV-Ray: " << warning << "\n";
  }
  if (outcome.kind != RenderOutcome::kDone) {
    std::cerr << outcome.report_tail << "hillcast-batch: " << outcome.message << "\n";
    return outcome.kind == RenderOutcome::kNotStarted ? kRenderNotStarted : kRenderFailed;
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
  return kRefused;
}

int Run(const BatchRequest& request) {
  const PreparedJob prepared = PrepareJob(request.fields, request.options);
  const JobRefusal* refusal = std::get_if<JobRefusal>(&prepared);
  // A field at fault comes first, then an option, then the set as a whole.
  if (refusal && refusal->field) return Refuse(BatchRefusalText(*refusal, request.fields));
  if (!request.options_problem.empty()) return Refuse(request.options_problem);
  if (refusal) return Refuse(BatchRefusalText(*refusal, request.fields));
  const Job& job = std::get<Job>(prepared);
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
      std::printf("%s, %s: %llu cells, %llu triangles, %llu bytes, %.2f s", s.scene_file.c_str(),
                  s.mesh_file.c_str(), static_cast<unsigned long long>(s.cells),
                  static_cast<unsigned long long>(4 * s.cells),
                  static_cast<unsigned long long>(s.bytes), seconds);
      if (request.options.holes) {
        std::printf(", %llu cells left out", static_cast<unsigned long long>(s.cells_left_out));
      }
      std::printf("\n");
      std::fflush(stdout);
    }
    return request.render ? Render(request, s) : 0;
  } catch (const RunTimeError& e) {
    if (bar) bar->Clear();
    std::cerr << "hillcast-batch: " << e.what() << "\n";
    std::cout << e.Report() << std::endl;
    return e.number();
  } catch (const FormulaFailure& e) {
    if (bar) bar->Clear();
    std::cerr << "hillcast-batch: " << e.what() << "\n";
    return e.exit_code();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit must fail the write (a run-time error), not kill the tool.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const BatchParse parse = ParseBatchArguments(args);
  if (!parse.request) return Refuse(parse.error);
  switch (parse.request->action) {
    case BatchRequest::kHelp:
      std::cout << BatchHelpText();
      return 0;
    case BatchRequest::kVersion:
      std::cout << "hillcast-batch " << HILLCAST_VERSION << "\n";
      return 0;
    case BatchRequest::kRun:
      break;
  }
  try {
    return Run(*parse.request);
  } catch (const std::bad_alloc&) {
    std::cout << "Runtime error 203 at 0000:0000." << std::endl;
    return 203;
  }
}
