// A stop during a render: SIGINT, SIGTERM or SIGHUP end POV-Ray (SIGTERM, then
// SIGKILL) and the tool quickly, whatever POV-Ray does; NAME.png stays as it
// was and nothing of the render is left. The bounds are generous for a loaded
// machine; a render that waits for POV-Ray takes seconds or forever.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "app/render_runner.h"
#include "common/break_signals.h"
#include "render_tool_test.h"

extern char** environ;

namespace hillcast::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kToolBound = std::chrono::milliseconds(3000);  // at most 1.5 s expected

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

pid_t PidIn(const std::string& file) {
  return static_cast<pid_t>(std::atoi(ReadFile(file).c_str()));
}

long Ms(Clock::duration d) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// A stand-in that ignores the break signals, as does the child it starts,
// and keeps reporting progress; it writes what POV-Ray 3.7 writes.
constexpr const char* kStubborn =
    "trap '' TERM INT HUP\n"
    "echo $$ > povray.pid\n"
    "echo half > \"$out\"; echo state > \"${out%.png}.pov-state\"\n"
    "echo buffer > \"${POV_TEMP_DIR}pov$$\"\n"
    "sleep 60 & echo $! > child.pid\n"
    "while :; do printf 'Rendered 1024 of 3072 pixels (33%%)\\r' >&2; sleep 0.05; done";

TEST(RenderStop, EndsAStandInThatIgnoresTerm) {
  TempDir dir;
  PutStandIn(kStubborn);
  std::ofstream("demo.png") << "earlier";
  bool rendering = false;
  Clock::time_point asked{};
  RenderContext context;
  context.program = "bin/povray";
  context.show_progress = [&](const RenderProgress& p) {
    rendering = rendering || p.rows_done > 0;
  };
  context.pending_stop = [&] {
    if (!rendering) return 0;
    if (asked == Clock::time_point{}) asked = Clock::now();
    return SIGTERM;
  };
  try {
    RenderPicture({"demo.pov", "demo.png", {64, 48}}, context);
    ADD_FAILURE() << "the render was not stopped";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.signal_number(), SIGTERM);
  }
  const auto took = Clock::now() - asked;
  EXPECT_LT(took, kToolBound) << Ms(took) << " ms";
  EXPECT_GE(took, std::chrono::milliseconds(kTermGraceMs)) << "SIGKILL came before the grace";
  EXPECT_FALSE(IsRunning(PidIn("povray.pid")));
  EXPECT_TRUE(WaitFor([] { return !IsRunning(PidIn("child.pid")); }, std::chrono::seconds(10)));
  EXPECT_EQ(ReadFile("demo.png"), "earlier");
  EXPECT_EQ(Names(), (std::set<std::string>{"bin", "child.pid", "demo.png", "povray.pid"}));
}

// The batch tool, started with its output in tool.txt and the environment
// given (as "NAME=value "); its pid.
pid_t StartTool(const std::string& environment, const std::string& command) {
  const std::string line = environment + "exec " + command + " > tool.txt 2>&1";
  const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    return -1;
  }
  return pid;
}

// A child of the given process, or 0.
pid_t ChildOf(pid_t parent) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadFile(entry.path() / "stat");
    const std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + paren + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
      return static_cast<pid_t>(std::stoi(name));
    }
  }
  return 0;
}

// POV-Ray's render state file in the tool's hidden folder: it renders.
bool PovrayRenders() {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename();
    if (!name.starts_with(".shot.png.") || !entry.is_directory()) continue;
    if (std::filesystem::exists(entry.path() / "shot.pov-state")) return true;
  }
  return false;
}

// What stands at NAME.png before the render, and the signal that stops it.
enum Standing { kEarlier, kFifo, kSymlink };
struct StopCase {
  Standing standing;
  int signal_number;
};
constexpr StopCase kStopCases[] = {{kEarlier, SIGTERM}, {kFifo, SIGINT}, {kSymlink, SIGHUP}};

void PutAtShotPng(Standing standing) {
  std::ofstream("target") << "someone else's";
  switch (standing) {
    case kEarlier: std::ofstream("shot.png") << "earlier"; break;
    case kFifo: ASSERT_EQ(::mkfifo("shot.png", 0644), 0); break;
    case kSymlink: std::filesystem::create_symlink("target", "shot.png"); break;
  }
}

void ExpectShotPngAsItWas(Standing standing) {
  const auto type = std::filesystem::symlink_status("shot.png").type();
  switch (standing) {
    case kEarlier: EXPECT_EQ(ReadFile("shot.png"), "earlier"); break;
    case kFifo: EXPECT_EQ(type, std::filesystem::file_type::fifo); break;
    case kSymlink: EXPECT_EQ(type, std::filesystem::file_type::symlink); break;
  }
  EXPECT_EQ(ReadFile("target"), "someone else's");
}

// Sends the signal once ready() holds; the tool must end by that signal
// within the bound, POV-Ray (the tool's child) with it.
void StopTool(pid_t tool, int signal_number, const std::function<bool()>& ready) {
  ASSERT_GT(tool, 0);
  const auto ended = [tool] {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(tool), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
  };
  ASSERT_TRUE(WaitFor([&] { return ready() || ended(); }, std::chrono::seconds(120)));
  ASSERT_FALSE(ended()) << "the tool ended before the stop\n" << ReadFile("tool.txt");
  const pid_t povray = ChildOf(tool);
  const auto sent = Clock::now();
  ::kill(tool, signal_number);
  int raw = 0;
  while (::waitpid(tool, &raw, 0) < 0 && errno == EINTR) {}
  const auto took = Clock::now() - sent;
  ASSERT_TRUE(WIFSIGNALED(raw)) << "ended with status " << WEXITSTATUS(raw) << "\n"
                                << ReadFile("tool.txt");
  EXPECT_EQ(WTERMSIG(raw), signal_number);
  EXPECT_LT(took, kToolBound) << Ms(took) << " ms";
  EXPECT_GT(povray, 0);
  if (povray > 0) {
    EXPECT_FALSE(IsRunning(povray)) << "POV-Ray still runs";
    // POV-Ray's image buffer where it goes without POV_TEMP_DIR.
    EXPECT_FALSE(std::filesystem::exists("/tmp/pov" + std::to_string(povray)));
  }
}

TEST(RenderStop, EndsTheToolAndAStandInThatIgnoresTerm) {
  for (const StopCase& c : kStopCases) {
    SCOPED_TRACE(std::to_string(c.standing) + " " + strsignal(c.signal_number));
    TempDir dir;
    PutStandIn(kStubborn);
    PutAtShotPng(c.standing);
    StopTool(StartTool(kStandInPath, ShotCommand("--render 64x48")), c.signal_number,
             [] { return std::filesystem::exists("child.pid"); });
    EXPECT_TRUE(WaitFor([] { return !IsRunning(PidIn("child.pid")); }, std::chrono::seconds(10)));
    ExpectShotPngAsItWas(c.standing);
    EXPECT_EQ(Names(), (std::set<std::string>{"bin", "child.pid", "povray.pid", "shot.inc",
                                              "shot.png", "shot.pov", "target", "tool.txt"}));
  }
}

// POV-Ray itself at 8000 x 6000 takes seconds to end on SIGTERM, and its
// state file and image buffer (about 1 GB) would stay.
TEST(RenderStop, EndsARealPovRayAtALargeSize) {
  if (RunCommand("command -v povray").status != 0) GTEST_SKIP() << "povray is not installed";
  for (const StopCase& c : kStopCases) {
    SCOPED_TRACE(std::to_string(c.standing) + " " + strsignal(c.signal_number));
    TempDir dir;
    PutAtShotPng(c.standing);
    const pid_t tool = StartTool("", ShotCommand("--pretty --render 8000x6000"));
    StopTool(tool, c.signal_number, PovrayRenders);
    ExpectShotPngAsItWas(c.standing);
    EXPECT_EQ(Names(),
              (std::set<std::string>{"shot.inc", "shot.png", "shot.pov", "target", "tool.txt"}));
  }
}

// The state letter of a process (R, S, T, Z, ...), or 0 when there is none.
char StateOf(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() ? 0 : stat[paren + 2];
}

// Ctrl+Z (SIGTSTP) stops POV-Ray with the tool, and continuing the tool
// continues POV-Ray, which would otherwise render on at full speed in its own
// process group. The tool runs in a process group of its own, as a shell's
// job does (the system discards SIGTSTP in an orphaned group), with SIGTSTP
// at its default action whatever the test inherited.
TEST(RenderStop, CtrlZStopsPovRayWithTheTool) {
  TempDir dir;
  // A stand-in that starts no process: one stopped in the middle of a
  // vfork would leave its parent in state D rather than T.
  PutStandIn("echo $$ > povray.pid\nwhile :; do :; done");
  const std::string line =
      kStandInPath + "exec " + ShotCommand("--render 64x48") + " > tool.txt 2>&1";
  const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTSTP);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  pid_t tool = 0;
  ASSERT_EQ(posix_spawn(&tool, "/bin/sh", nullptr, &attributes, const_cast<char**>(argv), environ),
            0);
  posix_spawnattr_destroy(&attributes);
  struct EndedAnyway {  // however the test goes on
    pid_t pid;
    ~EndedAnyway() {
      if (pid <= 0) return;  // reaped already
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
  } ended_anyway{tool};
  ASSERT_TRUE(WaitFor([] { return PidIn("povray.pid") > 0; }, std::chrono::seconds(120)));
  const pid_t povray = PidIn("povray.pid");

  ::kill(tool, SIGTSTP);
  EXPECT_TRUE(WaitFor([&] { return StateOf(tool) == 'T' && StateOf(povray) == 'T'; },
                      std::chrono::seconds(20)))
      << "tool " << StateOf(tool) << ", POV-Ray " << StateOf(povray);
  ::kill(tool, SIGCONT);
  EXPECT_TRUE(WaitFor([&] { return StateOf(tool) != 'T' && StateOf(povray) != 'T'; },
                      std::chrono::seconds(20)))
      << "tool " << StateOf(tool) << ", POV-Ray " << StateOf(povray);

  ::kill(tool, SIGTERM);
  int raw = 0;
  while (::waitpid(tool, &raw, 0) < 0 && errno == EINTR) {}
  ended_anyway.pid = 0;
  EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM) << ReadFile("tool.txt");
  EXPECT_TRUE(WaitFor([povray] { return !IsRunning(povray); }, std::chrono::seconds(10)));
}

// The hidden folders of renders of shot.
std::vector<std::filesystem::path> ShotFolders() {
  std::vector<std::filesystem::path> folders;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().filename().string().starts_with(".shot.png.")) folders.push_back(entry.path());
  }
  return folders;
}

// The tool killed outright (SIGKILL, nothing to catch): POV-Ray goes with it,
// and the folder it leaves is removed by the next render of the name, at
// once, while the folder of a render that still runs stays.
TEST(RenderStop, AKilledToolTakesPovRayAlongAndItsFolderGoesNextTime) {
  TempDir dir;
  PutStandIn(kStubborn);
  const pid_t killed = StartTool(kStandInPath, ShotCommand("--render 64x48"));
  ASSERT_TRUE(
      WaitFor([] { return std::filesystem::exists("child.pid"); }, std::chrono::seconds(120)));
  const pid_t povray = PidIn("povray.pid");
  ::kill(killed, SIGKILL);
  while (::waitpid(killed, nullptr, 0) < 0 && errno == EINTR) {}
  EXPECT_TRUE(WaitFor([povray] { return !IsRunning(povray); }, std::chrono::seconds(10)));
  ::kill(povray, SIGKILL);              // should it still run, not for ever
  ::kill(PidIn("child.pid"), SIGKILL);  // the stand-in's own child, not POV-Ray's
  std::filesystem::remove("child.pid");
  const std::vector<std::filesystem::path> left = ShotFolders();
  ASSERT_EQ(left.size(), 1u);

  // A render that runs, begun as soon as the killed one is gone.
  const pid_t running = StartTool(kStandInPath, ShotCommand("--render 64x48"));
  struct EndedAnyway {  // however the test goes on
    pid_t pid;
    ~EndedAnyway() { ::kill(pid, SIGTERM); }
  } ended_anyway{running};
  ASSERT_TRUE(
      WaitFor([] { return std::filesystem::exists("child.pid"); }, std::chrono::seconds(120)));
  EXPECT_FALSE(std::filesystem::exists(left[0])) << "the killed render's folder";

  // The next render, by a quick stand-in.
  std::filesystem::create_directory("quick");
  std::ofstream("quick/povray") << "#!/bin/sh\n"
                                << "for a; do case $a in +O*) out=${a#+O};; esac; done\n"
                                << "echo picture > \"$out\"\n";
  std::filesystem::permissions("quick/povray", std::filesystem::perms::owner_all);
  const CommandResult next =
      RunCommand("PATH=$PWD/quick:$PATH " + ShotCommand("--quiet --render 64x48"));
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_EQ(ReadFile("shot.png"), "picture\n");
  const std::vector<std::filesystem::path> now = ShotFolders();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_NE(now[0], left[0]);
  EXPECT_TRUE(std::filesystem::exists(now[0] / "shot.pov-state")) << "a running render's folder";

  ::kill(running, SIGTERM);
  while (::waitpid(running, nullptr, 0) < 0 && errno == EINTR) {}
  EXPECT_EQ(ShotFolders(), std::vector<std::filesystem::path>{});
}

}  // namespace
}  // namespace hillcast::testing
