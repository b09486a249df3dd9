#include "app/render_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>

#include "common/break_signals.h"
#include "common/number_text.h"

extern char** environ;

namespace hillcast {
namespace {

constexpr int kLargestSide = 16384;
constexpr std::size_t kWarningsKept = 8;
constexpr std::size_t kTailLines = 12;

// POV-Ray's lines about the scene, as opposed to its banner and statistics
// (which include "Warning Stream to console" among the options).
bool IsWarning(std::string_view line) {
  return (line.find("Warning") != std::string_view::npos &&
          line.find("Warning Stream") == std::string_view::npos) ||
         line.find("Possible ") != std::string_view::npos;
}

// Reads the child's output line by line: warnings (the first few, then a
// count) and the last lines.
class ReportReader {
 public:
  void Take(std::string_view bytes) {
    for (const char c : bytes) {
      if (c == '\n') {
        EndLine();
      } else if (c != '\r') {
        line_ += c;
      }
    }
  }
  void Finish(RenderOutcome* outcome) {
    if (!line_.empty()) EndLine();
    outcome->warnings = warnings_;
    if (more_warnings_ > 0) {
      outcome->warnings.push_back("... and " + std::to_string(more_warnings_) + " more warnings");
    }
    for (const std::string& l : tail_) outcome->report_tail += l + "\n";
  }

 private:
  void EndLine() {
    if (IsWarning(line_)) {
      if (warnings_.size() < kWarningsKept) warnings_.push_back(line_);
      else ++more_warnings_;
    }
    tail_.push_back(line_);
    if (tail_.size() > kTailLines) tail_.pop_front();
    line_.clear();
  }

  std::string line_;
  std::vector<std::string> warnings_;
  std::size_t more_warnings_ = 0;
  std::deque<std::string> tail_;
};

// Reads what the child prints until it closes its end; looks for a break
// signal at least every kBreakPollMs, also while the child is silent. Returns
// the signal that broke the reading off, or 0.
constexpr int kBreakPollMs = 50;
int ReadReport(int fd, ReportReader* reader) {
  char buffer[8192];
  for (;;) {
    if (const int signal_number = PendingBreakSignal()) return signal_number;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kBreakPollMs) <= 0) continue;  // a timeout or a signal
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) reader->Take(std::string_view(buffer, static_cast<std::size_t>(n)));
    else if (n == 0 || errno != EINTR) return 0;
  }
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "POV-Ray ended with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "POV-Ray was ended by signal " + std::to_string(WTERMSIG(status));
  return "POV-Ray ended abnormally";
}

}  // namespace

std::optional<RenderSize> ParseRenderSize(std::string_view text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = ParseInteger(text.substr(0, x));
  const auto h = ParseInteger(text.substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1 || *w > kLargestSide || *h > kLargestSide) return std::nullopt;
  return RenderSize{static_cast<int>(*w), static_cast<int>(*h)};
}

std::vector<std::string> PovrayArguments(const RenderRequest& r) {
  return {"povray",
          "+I" + r.scene_file,
          "+O" + r.picture_file,
          "+FN",
          "+W" + std::to_string(r.size.width),
          "+H" + std::to_string(r.size.height),
          "+A",
          "-D",
          "-P"};
}

RenderOutcome RenderPicture(const RenderRequest& request, const std::string& program) {
  RenderOutcome outcome;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    outcome.message = std::string("cannot start POV-Ray: ") + std::strerror(errno);
    outcome.kind = RenderOutcome::kNotStarted;
    return outcome;
  }
  std::vector<std::string> args = PovrayArguments(request);
  args[0] = program;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  pid_t pid = -1;
  const int spawned =
      ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    outcome.kind = RenderOutcome::kNotStarted;
    outcome.message = spawned == ENOENT
                          ? "POV-Ray was not found: no " + program +
                                " on PATH (Debian package povray); the scene files are written"
                          : "cannot start " + program + ": " + std::strerror(spawned);
    return outcome;
  }
  ReportReader reader;
  const int stop = ReadReport(pipe_fds[0], &reader);
  ::close(pipe_fds[0]);
  if (stop != 0) ::kill(pid, SIGTERM);  // a break ends the render too
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (stop != 0) throw RunStopped(stop);
  reader.Finish(&outcome);
  struct stat picture {};
  const bool written = ::stat(request.picture_file.c_str(), &picture) == 0 && picture.st_size > 0;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && written) {
    outcome.kind = RenderOutcome::kDone;
    return outcome;
  }
  outcome.kind = RenderOutcome::kFailed;
  outcome.message =
      (WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::string("POV-Ray wrote no picture")
                                                     : Describe(status)) +
      ": " + request.picture_file + " is not rendered; the scene files are written";
  return outcome;
}

}  // namespace hillcast
