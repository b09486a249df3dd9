#include "app/render_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>

#include "common/break_signals.h"
#include "common/number_text.h"

extern char** environ;

namespace hillcast {
namespace {

constexpr int kLargestSide = 16384;
constexpr std::size_t kWarningsKept = 8;
constexpr std::size_t kTailLines = 12;
constexpr int kPollMs = 20;  // how often a silent child is looked at

// POV-Ray's lines about the scene, as opposed to its banner and statistics
// (which include "Warning Stream to console" among the options).
bool IsWarning(std::string_view line) {
  return (line.find("Warning") != std::string_view::npos &&
          line.find("Warning Stream") == std::string_view::npos) ||
         line.find("Possible ") != std::string_view::npos;
}

// "Rendered 1024 of 480000 pixels (0%)", the status line POV-Ray 3.7 ends
// with a carriage return while it renders (with +V): the pixels done and in
// all.
std::optional<std::pair<std::uint64_t, std::uint64_t>> RenderedPixels(std::string_view line) {
  constexpr std::string_view kStart = "Rendered ", kOf = " of ";
  if (!line.starts_with(kStart)) return std::nullopt;
  line.remove_prefix(kStart.size());
  std::uint64_t done = 0, total = 0;
  auto [after_done, error1] = std::from_chars(line.data(), line.data() + line.size(), done);
  if (error1 != std::errc()) return std::nullopt;
  line.remove_prefix(static_cast<std::size_t>(after_done - line.data()));
  if (!line.starts_with(kOf)) return std::nullopt;
  line.remove_prefix(kOf.size());
  auto [after_total, error2] = std::from_chars(line.data(), line.data() + line.size(), total);
  if (error2 != std::errc() || total == 0) return std::nullopt;
  return std::pair{done, total};
}

// Reads the child's output line by line: status lines (as progress),
// warnings (the first few, then a count) and the last lines.
class ReportReader {
 public:
  ReportReader(std::uint64_t rows, const std::function<void(const RenderProgress&)>& show)
      : show_(show) {
    progress_.rows_total = rows;
  }

  void Take(std::string_view bytes) {
    for (const char c : bytes) {
      if (c == '\n') {
        EndLine();
      } else if (c == '\r') {
        if (!TakeStatus()) continue;  // a line ended by "\r\n"
        line_.clear();
        after_status_ = true;
      } else {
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
  bool TakeStatus() {
    const auto pixels = RenderedPixels(line_);
    if (!pixels) return false;
    // The threads report out of order now and then: the largest count counts.
    const std::uint64_t rows = static_cast<std::uint64_t>(
        static_cast<long double>(std::min(pixels->first, pixels->second)) /
        static_cast<long double>(pixels->second) * static_cast<long double>(progress_.rows_total));
    Show(RenderProgress::kRendering, std::max(rows, progress_.rows_done));
    return true;
  }

  void EndLine() {
    if (TakeStatus() || (line_.empty() && after_status_)) {
      line_.clear();
      after_status_ = false;
      return;
    }
    after_status_ = false;
    if (line_.find("[Parsing...]") != std::string::npos) Show(RenderProgress::kParsing, 0);
    if (line_.find("[Rendering...]") != std::string::npos) Show(RenderProgress::kRendering, 0);
    if (IsWarning(line_)) {
      if (warnings_.size() < kWarningsKept) warnings_.push_back(line_);
      else ++more_warnings_;
    }
    tail_.push_back(line_);
    if (tail_.size() > kTailLines) tail_.pop_front();
    line_.clear();
  }

  void Show(RenderProgress::Phase phase, std::uint64_t rows) {
    if (phase == progress_.phase && rows == progress_.rows_done) return;
    progress_.phase = phase;
    progress_.rows_done = rows;
    if (show_) show_(progress_);
  }

  const std::function<void(const RenderProgress&)>& show_;
  RenderProgress progress_;
  std::string line_;
  bool after_status_ = false;
  std::vector<std::string> warnings_;
  std::size_t more_warnings_ = 0;
  std::deque<std::string> tail_;
};

// The hidden folder POV-Ray works in, ".NAME.png.XXXXXX" beside NAME.png;
// removed with all it holds when the render is over, however it ends. The
// run holds a lock on it (flock) while it lives, so that a folder left by a
// run that was killed (SIGKILL, a crash), with its state file and buffer of
// often hundreds of MB, can be told and is removed by the next render of the
// same name, however soon that comes.
class WorkFolder {
 public:
  explicit WorkFolder(const std::filesystem::path& picture) {
    const std::filesystem::path folder =
        picture.parent_path().empty() ? "." : picture.parent_path();
    const std::string prefix = "." + picture.filename().string() + ".";
    RemoveLeftOvers(folder, prefix);
    // Between its making and its lock a folder looks left over to another
    // render of the name, which may take it away: then it is made anew.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::string pattern = (picture.parent_path() / (prefix + "XXXXXX")).string();
      if (::mkdtemp(pattern.data()) == nullptr) {
        error_ = errno;
        return;
      }
      const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        ::flock(fd, LOCK_EX);  // a file system without locks still renders
        if (IsAt(fd, pattern)) {
          path_ = pattern;
          lock_ = fd;
          return;
        }
        ::close(fd);
      }
    }
    error_ = EAGAIN;
  }
  ~WorkFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    if (lock_ >= 0) ::close(lock_);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  bool made() const { return !path_.empty(); }
  int error() const { return error_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  static constexpr int kAttempts = 8;

  // Whether the folder open at fd still stands at path.
  static bool IsAt(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
  }

  // A folder of the name's pattern that no run holds is left over.
  static void RemoveLeftOvers(const std::filesystem::path& folder, const std::string& prefix) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return;
    for (const auto& entry : entries) {
      const std::string name = entry.path().filename().string();
      if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
      if (!entry.is_directory(error) || entry.is_symlink(error)) continue;
      const int fd = ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) continue;
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && IsAt(fd, entry.path().string())) {
        std::filesystem::remove_all(entry.path(), error);
      }
      ::close(fd);
    }
  }

  std::filesystem::path path_;
  int lock_ = -1;
  int error_ = 0;
};

// Whether the child has ended, without reaping it: until it is reaped its
// pid stays reserved, so the group can still be signalled by it.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  for (;;) {
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
      return info.si_pid != 0;
    }
    if (errno != EINTR) return true;
  }
}

void PauseMs(int ms) { ::poll(nullptr, 0, ms); }

// POV-Ray and anything it started, in their own process group. However the
// render ends, the group is ended and the child reaped before the folder it
// writes in is removed.
class ChildGroup {
 public:
  explicit ChildGroup(pid_t pid) : pid_(pid) {}
  ~ChildGroup() {
    if (reaped_) return;
    Stop();
    Reap();
  }
  ChildGroup(const ChildGroup&) = delete;
  ChildGroup& operator=(const ChildGroup&) = delete;

  pid_t pid() const { return pid_; }

  // SIGTERM, then SIGKILL for whatever is left after kTermGraceMs: POV-Ray
  // takes seconds to end on SIGTERM during a large render, and a stand-in
  // may ignore it.
  void Stop() {
    ::kill(-pid_, SIGTERM);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kTermGraceMs);
    while (!HasEnded(pid_) && std::chrono::steady_clock::now() < deadline) PauseMs(5);
    EndTheRest();
  }
  // Whatever the child left running in its group (nothing, for POV-Ray).
  void EndTheRest() { ::kill(-pid_, SIGKILL); }

  int Reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    reaped_ = true;
    return status;
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
};

// Set by SIGTSTP's handler while a render is watched, taken by the watch: a
// handler can only note a signal, as the break handlers do.
std::atomic<int> suspend_asked{0};
extern "C" void NoteSuspend(int) { suspend_asked.store(1, std::memory_order_relaxed); }

// Ctrl+Z during a render. POV-Ray, in a process group of its own, does not
// get the terminal's SIGTSTP and would render on at full speed while the
// tool sat stopped. While the render is watched SIGTSTP is only noted; the
// watch then stops POV-Ray's group, stops the tool by the signal's default
// action, and lets the group go on when the tool is continued. Where the
// system discards the signal (an orphaned process group) nothing stops; a
// SIGTSTP the tool was started to ignore or handle otherwise is left alone.
// The relay is in place before POV-Ray starts, so that no Ctrl+Z finds the
// tool's default action while POV-Ray runs; one that comes when there is no
// group to stop (before the start, after the end) stops the tool alone.
class SuspendRelay {
 public:
  SuspendRelay() {
    struct sigaction current {};
    if (::sigaction(SIGTSTP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    suspend_asked.store(0, std::memory_order_relaxed);
    noting_.sa_handler = NoteSuspend;
    sigemptyset(&noting_.sa_mask);
    noting_.sa_flags = 0;  // the watch's poll returns at once
    installed_ = ::sigaction(SIGTSTP, &noting_, nullptr) == 0;
  }
  ~SuspendRelay() {
    if (!installed_) return;
    ::signal(SIGTSTP, SIG_DFL);
    if (suspend_asked.exchange(0, std::memory_order_relaxed) != 0) ::raise(SIGTSTP);
  }
  SuspendRelay(const SuspendRelay&) = delete;
  SuspendRelay& operator=(const SuspendRelay&) = delete;

  // group: POV-Ray's process group, or 0 when there is none.
  void RelayWhenAsked(pid_t group) {
    if (!installed_ || suspend_asked.exchange(0, std::memory_order_relaxed) == 0) return;
    if (group > 0) ::kill(-group, SIGSTOP);
    ::signal(SIGTSTP, SIG_DFL);
    ::raise(SIGTSTP);  // the tool stands here until SIGCONT
    ::sigaction(SIGTSTP, &noting_, nullptr);
    if (group > 0) ::kill(-group, SIGCONT);
  }

 private:
  struct sigaction noting_ {};
  bool installed_ = false;
};

// Reads what the child prints until it ends, looking for a stop at least
// every kPollMs, also while the child is silent or has closed its output,
// and passing Ctrl+Z on to it. Returns the signal that asked for the stop,
// or 0.
int Watch(const ChildGroup& child, int fd, ReportReader* reader,
          const std::function<int()>& pending_stop, const std::function<void()>& tick,
          SuspendRelay* suspend) {
  char buffer[8192];
  bool open = true;
  auto read_some = [&] {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) reader->Take(std::string_view(buffer, static_cast<std::size_t>(n)));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN)) open = false;
    return n > 0;
  };
  for (;;) {
    if (const int signal_number = pending_stop()) return signal_number;
    suspend->RelayWhenAsked(child.pid());
    if (HasEnded(child.pid())) {
      while (open && read_some()) {}  // what it wrote before it ended
      return 0;
    }
    pollfd p{open ? fd : -1, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) > 0 && open) read_some();
    if (tick) tick();
  }
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "POV-Ray ended with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "POV-Ray was ended by signal " + std::to_string(WTERMSIG(status));
  return "POV-Ray ended abnormally";
}

// The environment with POV-Ray's image buffer (POV_TEMP_DIR) in the folder.
std::vector<std::string> ChildEnvironment(const std::filesystem::path& folder) {
  std::vector<std::string> env;
  constexpr std::string_view kTempDir = "POV_TEMP_DIR=";
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with(kTempDir)) env.emplace_back(*e);
  }
  std::error_code ignored;
  env.push_back(std::string(kTempDir) + std::filesystem::absolute(folder, ignored).string() + "/");
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The file execvp would run: a name with a "/" as it is, else the first
// executable file of that name on PATH. Empty when there is none.
std::string FindProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/bin:/usr/bin";
  for (;;) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    const std::string candidate =
        (dir.empty() ? std::string(".") : std::string(dir)) + "/" + program;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

// Starts the program in folder (empty: the tool's own), in a process group
// of its own, with the break signals
// at their default actions and none blocked, whatever the tool inherited,
// and with SIGKILL to come should the tool itself be killed: POV-Ray keeps
// SIGPIPE blocked and would render on for minutes with no one to read it.
// Returns 0 or the error of the start (ENOENT: no such program).
int Spawn(const std::string& program, std::vector<std::string> args, std::vector<std::string> env,
          const std::string& folder, int output_fd, pid_t* pid) {
  std::string file = FindProgram(program);
  if (file.empty()) return ENOENT;
  // A relative name (bin/povray, or one found through "." on PATH) would be
  // looked for in the folder the program runs in.
  std::error_code ignored;
  if (!folder.empty()) file = std::filesystem::absolute(file, ignored).string();
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigset_t none;
  sigemptyset(&none);
  int error_pipe[2];  // the child's errno when exec fails; closed by a good exec
  if (::pipe2(error_pipe, O_CLOEXEC) != 0) return errno;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls from here to the exec.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the tool ended before the line above
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGCHLD}) {
      ::sigaction(s, &default_action, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
      const int err = errno;
      [[maybe_unused]] const ssize_t told = ::write(error_pipe[1], &err, sizeof err);
      ::_exit(127);
    }
    const int out = output_fd > STDERR_FILENO ? output_fd : ::fcntl(output_fd, F_DUPFD, 3);
    const int null = ::open("/dev/null", O_RDONLY);
    if (out < 0 || null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        ::dup2(out, STDERR_FILENO) < 0) {
      const int err = errno;
      [[maybe_unused]] const ssize_t told = ::write(error_pipe[1], &err, sizeof err);
      ::_exit(127);
    }
    ::execve(file.c_str(), argv.data(), envp.data());
    const int err = errno;
    [[maybe_unused]] const ssize_t told = ::write(error_pipe[1], &err, sizeof err);
    ::_exit(127);
  }
  const int fork_error = errno;
  ::close(error_pipe[1]);
  if (child < 0) {
    ::close(error_pipe[0]);
    return fork_error;
  }
  ::setpgid(child, child);  // also here, so that the group is there when fork returns
  int err = 0;
  ssize_t n;
  while ((n = ::read(error_pipe[0], &err, sizeof err)) < 0 && errno == EINTR) {}
  ::close(error_pipe[0]);
  if (n == static_cast<ssize_t>(sizeof err)) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
    return err;
  }
  *pid = child;
  return 0;
}

// Puts POV-Ray's finished picture at NAME.png: flushed to the disk first,
// so that a crash cannot leave an empty NAME.png in place of the earlier one.
// Returns 0 or the error; ENODATA when there is no picture.
int PutInPlace(const std::filesystem::path& made, const std::string& picture_file) {
  const int fd = ::open(made.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ENODATA;
  struct stat info {};
  const bool picture = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
  const bool flushed = picture && ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  if (!picture) return ENODATA;
  if (!flushed) return err;
  if (::rename(made.c_str(), picture_file.c_str()) != 0) return errno;
  const std::filesystem::path folder = std::filesystem::path(picture_file).parent_path();
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}

RenderOutcome NotStarted(std::string message) {
  RenderOutcome outcome;
  outcome.kind = RenderOutcome::kNotStarted;
  outcome.message = std::move(message);
  return outcome;
}

}  // namespace

std::optional<RenderSize> ParseRenderSize(std::string_view text) {
  // Digits on both sides only: the integer reader would also take a blank,
  // a sign or "$" and hexadecimal digits before each side.
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  for (const std::string_view side : {text.substr(0, x), text.substr(x + 1)}) {
    if (side.empty() || side.find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
  }
  const auto w = ParseInteger(text.substr(0, x));
  const auto h = ParseInteger(text.substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1 || *w > kLargestSide || *h > kLargestSide) return std::nullopt;
  return RenderSize{static_cast<int>(*w), static_cast<int>(*h)};
}

// +V for the status lines, -C so that no earlier render state is taken up.
// The scene is named without its folder: POV-Ray runs in it.
std::vector<std::string> PovrayArguments(const RenderRequest& r, const std::string& output_file) {
  std::vector<std::string> arguments{"povray",
                                     "+I" + std::filesystem::path(r.scene_file).filename().string(),
                                     "+O" + output_file,
                                     "+FN",
                                     "+W" + std::to_string(r.size.width),
                                     "+H" + std::to_string(r.size.height),
                                     "+A",
                                     "-D",
                                     "-P",
                                     "+V",
                                     "-C"};
  return arguments;
}

RenderOutcome RenderPicture(const RenderRequest& request, const RenderContext& context) {
  const std::function<int()>& pending_stop =
      context.pending_stop ? context.pending_stop : std::function<int()>(PendingBreakSignal);
  const std::string& program = context.program;
  const std::filesystem::path picture(request.picture_file);
  const WorkFolder folder(picture);
  if (!folder.made()) {
    return NotStarted("cannot make a folder for POV-Ray beside " + request.picture_file + ": " +
                      std::strerror(folder.error()) + "; the scene files are written");
  }
  const std::filesystem::path made = folder.path() / picture.filename();
  // POV-Ray runs in the scene's folder, which holds the hidden one, and is
  // given names within it: it splits an option at a blank and reads
  // quotes, ";", "=", "#" and bytes beyond ASCII in its own ways, and an
  // --output-dir may hold any of them.
  const std::string scene_folder = std::filesystem::path(request.scene_file).parent_path().string();
  const std::string made_there = (folder.path().filename() / picture.filename()).string();
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    return NotStarted(std::string("cannot start POV-Ray: ") + std::strerror(errno));
  }
  std::vector<std::string> args = PovrayArguments(request, made_there);
  args[0] = program;
  SuspendRelay suspend;
  pid_t pid = -1;
  const int spawned = Spawn(program, std::move(args), ChildEnvironment(folder.path()), scene_folder,
                            pipe_fds[1], &pid);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return NotStarted(spawned == ENOENT
                          ? "POV-Ray was not found: no " + program +
                                " on PATH (Debian package povray); the scene files are written"
                          : "cannot start " + program + ": " + std::strerror(spawned));
  }
  ::fcntl(pipe_fds[0], F_SETFL, ::fcntl(pipe_fds[0], F_GETFL) | O_NONBLOCK);
  ChildGroup child(pid);
  ReportReader reader(static_cast<std::uint64_t>(request.size.height), context.show_progress);
  int stop = Watch(child, pipe_fds[0], &reader, pending_stop, context.tick, &suspend);
  if (stop != 0) child.Stop();
  else child.EndTheRest();
  const int status = child.Reap();
  ::close(pipe_fds[0]);                  // only now: the group is ended by the stop, not by SIGPIPE
  if (stop == 0) stop = pending_stop();  // a stop as POV-Ray ended leaves NAME.png alone too
  if (stop != 0) throw RunStopped(stop);

  RenderOutcome outcome;
  reader.Finish(&outcome);
  const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const int placed = succeeded ? PutInPlace(made, request.picture_file) : 0;
  if (succeeded && placed == 0) {
    outcome.kind = RenderOutcome::kDone;
    return outcome;
  }
  outcome.kind = RenderOutcome::kFailed;
  const std::string what = !succeeded          ? Describe(status)
                           : placed == ENODATA ? std::string("POV-Ray wrote no picture")
                                               : "cannot put the picture in place: " +
                                                     std::string(std::strerror(placed));
  outcome.message =
      what + ": " + request.picture_file + " is not rendered; the scene files are written";
  return outcome;
}

}  // namespace hillcast
