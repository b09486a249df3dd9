// The batch tool under faults, as a tester of trusted tools treats it: each
// case tells what was done, the status, the message, and what the folder
// holds afterwards (the earlier pair byte for byte, or a whole new pair, and
// nothing else).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "address_sanitizer.h"
#include "job/batch_tool.h"
#include "temp_dir.h"

extern char** environ;

namespace hillcast::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const std::string kEarlierScene = "earlier scene\r\n";
const std::string kEarlierMesh = "earlier mesh\r\n";

// The include file's last record and its closing line.
bool Complete(const std::string& inc) { return inc.ends_with("\t}\r\n}\r\n"); }

void PlantEarlierPair() {
  std::ofstream("big.pov", std::ios::binary) << kEarlierScene;
  std::ofstream("big.inc", std::ios::binary) << kEarlierMesh;
}

// The names in the current folder, hidden ones included.
std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void ExpectEarlierPairAlone() {
  EXPECT_EQ(ReadFile("big.pov"), kEarlierScene);
  EXPECT_EQ(ReadFile("big.inc"), kEarlierMesh);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"big.inc", "big.pov"}));
}

std::string Batch() { return BuildDir() + "/hillcast-batch"; }

std::string Fields(const std::string& formula, int steps, const std::string& x1 = "-1",
                   const std::string& x2 = "1") {
  return " --formula " + Quoted(formula) + " --x1 " + x1 + " --z1 -1 --x2 " + x2 +
         " --z2 1 --xsteps " + std::to_string(steps) + " --zsteps " + std::to_string(steps) +
         " --name big --quiet";
}

// ------------------------------------------------ stops leave the earlier pair

struct StopCase {
  const char* what;
  std::string command;  // a shell command line run in the folder
  int status;
  const char* message;
};

TEST(BatchFaults, EveryStopLeavesTheEarlierPairAndNothingElse) {
  const StopCase cases[] = {
      {"a point without value in the sweep", Batch() + Fields("1/x", 4, "-1", "3"), 200,
       "has no value at x = 0.00, z = -1.00: division by zero"},
      {"no value over the centre (the scene file's look_at)", Batch() + Fields("1/x", 4), 200,
       "division by zero"},
      {"a file-size limit of 100 blocks of 512 bytes",
       "ulimit -f 100 && " + Batch() + Fields("sin(x)*z", 100), 101,
       "Runtime error 101 at 0000:C800."},
      // Past 1 MB the disk space is taken ahead of the writes: the limit
      // refuses a reservation, then the write at it, in the same place.
      {"a file-size limit the first reservation would cross",
       "ulimit -f 4000 && " + Batch() + Fields("sin(x)*z", 300), 101,
       "Runtime error 101 at 001F:4000."},
      {"a file-size limit past several reservations",
       "ulimit -f 40000 && " + Batch() + Fields("sin(x)*z", 300), 101,
       "Runtime error 101 at 0138:8000."},
      {"refused fields", Batch() + Fields("x", 0), 2, "--xsteps: "},
  };
  std::vector<StopCase> all(std::begin(cases), std::end(cases));
  // The sanitizer's runtime needs address space and descriptors of its own.
  if (!kSanitizerShadow) {
    all.push_back({"no descriptor for the include file",
                   "prlimit --nofile=5 " + Batch() + Fields("x", 2), 4,
                   "Runtime error 004 at 0000:0000."});
    all.push_back({"no memory", "ulimit -v 7000 && " + Batch() + Fields("sin(x)*z", 300), 203,
                   "Runtime error 203 at 0000:0000."});
  }
  for (const StopCase& c : all) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PlantEarlierPair();
    const CommandResult r = RunCommand(c.command);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    ExpectEarlierPairAlone();
  }
}

TEST(BatchFaults, AFolderAtAnOutputNameIsAccessDenied) {
  TempDir dir;
  PlantEarlierPair();
  fs::remove("big.pov");
  fs::create_directory("big.pov");
  const CommandResult r = RunCommand(Batch() + Fields("x", 2));
  EXPECT_EQ(r.status, 5) << r.output;
  EXPECT_NE(r.output.find("Runtime error 005 at 0000:0000."), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("cannot create big.pov: Is a directory"), std::string::npos) << r.output;
  EXPECT_EQ(ReadFile("big.inc"), kEarlierMesh);
  EXPECT_TRUE(fs::is_directory("big.pov"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"big.inc", "big.pov"}));
}

TEST(BatchFaults, AGoneFolderIsPathNotFound) {
  TempDir dir;
  fs::create_directory("gone");
  const CommandResult r =
      RunCommand("cd gone && rmdir ../gone && " + Batch() + Fields("x", 2) + " --no-space-check");
  EXPECT_EQ(r.status, 3) << r.output;
  EXPECT_NE(r.output.find("Runtime error 003 at 0000:0000."), std::string::npos) << r.output;
}

// A full disk: a small tmpfs of its own, mounted in a namespace of the test's
// own where the machine allows it.
TEST(BatchFaults, AFullDiskLeavesTheEarlierPair) {
  TempDir dir;
  fs::create_directory("small");
  const std::string script =
      "mount -t tmpfs -o size=256k tmpfs small || exit 77; cd small && "
      "printf 'earlier scene\\r\\n' > big.pov && printf 'earlier mesh\\r\\n' > big.inc && " +
      Batch() + Fields("sin(x)*z", 100) +
      " --no-space-check; echo status=$?; ls -A > ../listing; cp big.pov big.inc ..";
  const CommandResult r = RunCommand("unshare -rm sh -c " + Quoted(script));
  if (r.status == 77 || r.output.find("unshare:") != std::string::npos) {
    GTEST_SKIP() << "no tmpfs can be mounted here: " << r.output;
  }
  EXPECT_NE(r.output.find("status=101"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Runtime error 101 at "), std::string::npos) << r.output;
  EXPECT_EQ(ReadFile("listing"), "big.inc\nbig.pov\n");
  EXPECT_EQ(ReadFile("big.pov"), kEarlierScene);
  EXPECT_EQ(ReadFile("big.inc"), kEarlierMesh);
}

// ------------------------------------------- what stands at the output names

struct NameCase {
  const char* what;
  const char* setup;  // shell commands run in the folder before the tool
};

// A symbolic link or a FIFO at an output name is replaced by the new file,
// never followed or opened: nothing outside the folder is written.
TEST(BatchFaults, LinksAndFifosAtTheNamesAreReplacedNeverFollowed) {
  TempDir reference;
  ASSERT_EQ(RunCommand(Batch() + Fields("x*z", 4)).status, 0);
  const std::string pov = ReadFile("big.pov"), inc = ReadFile("big.inc");
  const NameCase cases[] = {
      {"links to files elsewhere", "ln -s ../victim big.inc && ln -s ../victim big.pov"},
      {"dangling links", "ln -s ../none big.inc && ln -s ../none big.pov"},
      {"a link to the full device", "ln -s /dev/full big.inc"},
      {"FIFOs", "mkfifo big.inc big.pov"},
      {"read-only earlier files", "touch big.inc big.pov && chmod 444 big.inc big.pov"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir outer;
    std::ofstream("victim") << "not ours";
    fs::create_directory("run");
    fs::current_path("run");
    const bool read_only = std::string(c.what).starts_with("read-only");
    ASSERT_EQ(RunCommand(c.setup).status, 0);
    const CommandResult r = RunCommand("timeout 20 " + Batch() + Fields("x*z", 4));
    fs::current_path("..");
    if (read_only && geteuid() != 0) {
      EXPECT_EQ(r.status, 5) << r.output;  // the user's protection holds
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadFile("victim"), "not ours");
    EXPECT_EQ(ReadFile("run/big.pov"), pov);
    EXPECT_EQ(ReadFile("run/big.inc"), inc);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("run/big.inc")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("run/big.pov")));
    EXPECT_EQ(std::distance(fs::directory_iterator("run"), fs::directory_iterator()), 2);
  }
}

// Runs into one name at once leave one run's whole pair: the scene file and
// the include file name the same formula, and the include file is complete.
TEST(BatchFaults, ConcurrentRunsLeaveOneWholePair) {
  TempDir dir;
  std::string command;
  for (int run = 1; run <= 6; ++run) {
    command += Batch() + Fields(std::to_string(run) + "*x+z", 120) + " & ";
  }
  const CommandResult r = RunCommand(command + "wait");
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string pov = ReadFile("big.pov"), inc = ReadFile("big.inc");
  const auto formula_line = [](const std::string& text) {
    const std::size_t at = text.find("// formula: ");
    return text.substr(at, text.find("\r\n", at) - at);
  };
  EXPECT_EQ(formula_line(pov), formula_line(inc));
  int records = 0;
  for (std::size_t p = 0; (p = inc.find("smooth_triangle", p)) != std::string::npos; ++p) ++records;
  EXPECT_EQ(records, 4 * 120 * 120);
  EXPECT_TRUE(Complete(inc));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"big.inc", "big.pov"}));
}

// A stack limit larger than the address space keeps no worker from
// starting: the tool sizes its threads' stacks itself. The files are the same.
TEST(BatchFaults, NoWorkerThreadStillWritesTheSameFiles) {
  if (kSanitizerShadow) GTEST_SKIP() << "an address-space limit would measure the sanitizer";
  for (const std::string format : {"", " --format mesh2"}) {
    SCOPED_TRACE(format);
    TempDir dir;
    ASSERT_EQ(RunCommand(Batch() + Fields("sin(x)*z", 60) + format + " --threads 1").status, 0);
    const std::string pov = ReadFile("big.pov"), inc = ReadFile("big.inc");
    fs::remove("big.pov");
    fs::remove("big.inc");
    const CommandResult r = RunCommand("ulimit -s 4000000 && ulimit -v 3000000 && " + Batch() +
                                       Fields("sin(x)*z", 60) + format + " --threads 8");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadFile("big.pov"), pov);
    EXPECT_EQ(ReadFile("big.inc"), inc);
  }
}

// Whatever the address-space limit, the tool ends with its files or with
// run-time error 203, never an abort.
TEST(BatchFaults, AddressSpaceLimitsEndWithTheFilesOrError203) {
  if (kSanitizerShadow) GTEST_SKIP() << "an address-space limit would measure the sanitizer";
  for (int kilobytes = 6000; kilobytes <= 40000; kilobytes += 1700) {
    SCOPED_TRACE(std::to_string(kilobytes) + " KB");
    TempDir dir;
    PlantEarlierPair();
    const CommandResult r = RunCommand("ulimit -v " + std::to_string(kilobytes) + " && " + Batch() +
                                       Fields("sin(x)*z", 200) + " --threads 15");
    if (r.status == 127) continue;  // too little to load the program at all
    ASSERT_TRUE(r.status == 0 || r.status == 203) << r.status << ": " << r.output;
    EXPECT_EQ(r.output.find("terminate"), std::string::npos) << r.output;
    if (r.status == 203) {
      EXPECT_NE(r.output.find("Runtime error 203 at 0000:0000."), std::string::npos) << r.output;
      ExpectEarlierPairAlone();
    } else {
      EXPECT_TRUE(Complete(ReadFile("big.inc")));
    }
  }
}

// Under an address-space limit (a container's, a cluster's) a run that one
// worker could finish is finished: the workers take their memory before the
// sweep, and where it cannot be had the run goes on with shallower rings and
// fewer workers, writing the same files. Run-time error 203 is left for
// limits at which one worker cannot run either, and more memory never loses
// a run that less memory let through. Numbers near the largest a Real6
// holds make the longest point texts, which must fit the room taken ahead.
TEST(BatchFaults, AddressSpaceLimitsLeaveFewerWorkersAndTheSameFiles) {
  if (kSanitizerShadow) GTEST_SKIP() << "an address-space limit would measure the sanitizer";
  const int kKilobytes[] = {12000, 16000, 20000, 30000, 50000, 100000, 200000, 600000};
  // The widest grid: room for every point of a row at its longest is about
  // 330 MB for the union, against 60 MB that its rows take.
  const std::string widest =
      " --formula 'sin(x)*cos(z)' --x1 -4 --z1 -4 --x2 4 --z2 4 --xsteps 32767 --zsteps 3"
      " --name big --quiet";
  struct Job {
    std::string options;
    int done_from;  // KB: every core's run is done under this limit and any larger
  };
  for (const Job& job : std::initializer_list<Job>{
           {Fields("sin(x)*cos(z)", 200), 100000},
           {Fields("sin(x)*cos(z)", 200) + " --format mesh2", 100000},
           // One band as wide as the grid: the longest row texts.
           {Fields("10^30*sin(x*z)", 200) + " --decimals 6 --threads 1", 100000},
           {Fields("10^30*sin(x*z)", 200) + " --decimals 6 --threads 1 --format mesh2", 100000},
           // Refined: its bands allocate as the cells split, so under a limit
           // the writer's thread refines alone.
           {Fields("1/(1+100*(x*x+z*z))", 120) + " --refine 5 --tolerance 0.0001", 100000},
           {Fields("1/(1+100*(x*x+z*z))", 120) + " --refine 5 --tolerance 0.0001 --format mesh2",
            100000},
           {widest, 200000},
           {widest + " --format mesh2", 100000}}) {
    TempDir dir;
    const std::string run = Batch() + job.options;
    ASSERT_EQ(RunCommand(run).status, 0);
    const std::string pov = ReadFile("big.pov"), inc = ReadFile("big.inc");
    bool done_with_less = false;
    for (const int kilobytes : kKilobytes) {
      SCOPED_TRACE(job.options + " under " + std::to_string(kilobytes) + " KB");
      PlantEarlierPair();
      const std::string limit = "ulimit -v " + std::to_string(kilobytes) + "; ";
      const CommandResult r = RunCommand(limit + run);
      if (r.status == 127) continue;  // too little to load the program at all
      // Where a run of the whole grid on every core was reported lost.
      if (kilobytes >= job.done_from || done_with_less) {
        EXPECT_EQ(r.status, 0) << r.output;
      }
      if (r.status == 0) {
        done_with_less = true;
        EXPECT_EQ(ReadFile("big.pov"), pov);
        EXPECT_EQ(ReadFile("big.inc"), inc);
        EXPECT_EQ(Entries(), (std::vector<std::string>{"big.inc", "big.pov"}));
        continue;
      }
      EXPECT_EQ(r.status, 203) << r.output;
      EXPECT_NE(r.output.find("Runtime error 203 at 0000:0000."), std::string::npos) << r.output;
      ExpectEarlierPairAlone();
      if (job.options.find("--threads") == std::string::npos) {
        EXPECT_EQ(RunCommand(limit + run + " --threads 1").status, 203)
            << "one worker finishes where every core was refused";
      }
    }
  }
}

// Threads the system refuses (a process limit) leave the work to the
// workers that started, or to the writer alone; the files are the same.
TEST(BatchFaults, RefusedThreadsLeaveTheWorkToFewerWithTheSameFiles) {
  // LeakSanitizer cannot run under ptrace, and TSan starts a thread of its own.
  if (kSanitizerShadow) GTEST_SKIP() << "the sanitizers' runtimes do not run under strace";
  if (RunCommand("strace -o /dev/null true").status != 0) GTEST_SKIP() << "no usable strace";
  for (const std::string format : {"", " --format mesh2", " --format mesh2 --refine 4"}) {
    TempDir dir;
    const std::string run = Batch() + Fields("sin(x)*cos(z)", 100) + format;
    ASSERT_EQ(RunCommand(run + " --threads 1").status, 0);
    const std::string pov = ReadFile("big.pov"), inc = ReadFile("big.inc");
    // From the first thread on (the background writers' too), from the
    // fifth, from the tenth.
    for (const char* from : {"1", "5", "10"}) {
      SCOPED_TRACE(format + ", threads refused from the " + from + ". on");
      PlantEarlierPair();
      const CommandResult r = RunCommand(
          std::string(
              "strace -f -o /dev/null -e trace=clone3 -e inject=clone3:error=EAGAIN:when=") +
          from + "+ " + run + " --threads 8");
      EXPECT_EQ(r.status, 0) << r.output;
      EXPECT_EQ(ReadFile("big.pov"), pov);
      EXPECT_EQ(ReadFile("big.inc"), inc);
    }
  }
}

// ------------------------------------------------------- the standard files

struct StreamCase {
  const char* what;
  std::string command;
  int status;
  const char* message;  // on standard error; "" for none
};

TEST(BatchFaults, StandardOutputThatCannotBeWritten) {
  const std::string run = Batch() + Fields("x", 2);
  const std::string unquiet = run.substr(0, run.size() - std::string(" --quiet").size());
  // The tool's status comes on standard error, past the reader that is gone.
  const auto into_closed_pipe = [](const std::string& command) {
    return "{ (sleep 0.3; " + command + "; echo status=$? >&2) | true; }";
  };
  const StreamCase cases[] = {
      {"--help to a full device", "{ " + Batch() + " --help > /dev/full; }", 1,
       "hillcast-batch: cannot write to standard output: No space left on device"},
      {"--version to a full device", "{ " + Batch() + " --version > /dev/full; }", 1,
       "cannot write to standard output"},
      {"--help to a closed pipe", into_closed_pipe(Batch() + " --help"), 0, "status=1"},
      {"the summary to a closed pipe", into_closed_pipe(unquiet), 0, "status=0"},
      {"the summary to a full device", "{ " + unquiet + " > /dev/full; }", 0, ""},
      {"a run-time error's report to a closed pipe",
       into_closed_pipe("ulimit -f 1; " + Batch() + Fields("sin(x)*z", 60)), 0, "status=101"},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const CommandResult r = RunCommand(c.command);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

// Descriptors 0, 1 and 2 closed at the start: nothing the tool says may land
// in an output file.
TEST(BatchFaults, ClosedStandardFilesNeverBecomeOutputFiles) {
  TempDir dir;
  const std::string run = Batch() + Fields("x*z", 4);
  const std::string unquiet = run.substr(0, run.size() - std::string(" --quiet").size());
  ASSERT_EQ(RunCommand(run).status, 0);
  const std::string pov = ReadFile("big.pov"), inc = ReadFile("big.inc");
  for (const char* closing : {" >&-", " 2>&-", " <&- >&- 2>&-"}) {
    SCOPED_TRACE(closing);
    fs::remove("big.pov");
    fs::remove("big.inc");
    EXPECT_EQ(RunCommand("{ " + unquiet + closing + "; }").status, 0);
    EXPECT_EQ(ReadFile("big.pov"), pov);
    EXPECT_EQ(ReadFile("big.inc"), inc);
  }
  PlantEarlierPair();
  const CommandResult r =
      RunCommand("{ " + Batch() + Fields("1/x", 4, "-1", "3") + " <&- >&- 2>&-; }");
  EXPECT_EQ(r.status, 200) << r.output;
  ExpectEarlierPairAlone();
}

// ------------------------------------------------------------------ signals

pid_t Spawn(const std::string& command) {
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    return -1;
  }
  return pid;
}

struct SignalPhase {
  const char* what;
  std::string arguments;  // the batch tool's, into the folder "big"
  bool hold_lock;         // another run holds the folder's lock meanwhile
};

// Each terminating signal ends the tool at once in every long phase, as the
// signal would (the shell sees it), and the earlier pair stays.
TEST(BatchFaults, SignalsEndEveryPhaseAtOnce) {
  const std::string power = "(1+x/25000000)^2147483647";
  const SignalPhase phases[] = {
      // Slow cells: less to throw away at the stop.
      {"the sweep", Fields("sin(sin(sin(sin(sin(sin(x))))))*cos(cos(cos(cos(cos(cos(z))))))", 2000),
       false},
      {"the sweep of a mesh2",
       Fields("sin(sin(sin(sin(sin(sin(x))))))*cos(cos(cos(cos(cos(cos(z))))))", 2000) +
           " --format mesh2",
       false},
      {"slow powers in the sweep", Fields(power, 30), false},
      {"the wait for another run's commit", Fields("x", 2), true},
  };
  for (const SignalPhase& phase : phases) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(phase.what) + ", signal " + std::to_string(signal_number));
      TempDir dir;
      PlantEarlierPair();
      const int lock = open(".", O_RDONLY | O_DIRECTORY);
      if (phase.hold_lock) {
        ASSERT_EQ(flock(lock, LOCK_EX), 0);
      }
      // exec: the signal goes to the tool itself, not to a shell.
      const pid_t pid = Spawn("exec " + Batch() + phase.arguments + " --no-space-check");
      ASSERT_GT(pid, 0);
      std::this_thread::sleep_for(milliseconds(700));
      const auto sent = std::chrono::steady_clock::now();
      kill(pid, signal_number);
      int raw = 0;
      waitpid(pid, &raw, 0);
      const auto took =
          std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - sent);
      close(lock);
      ASSERT_TRUE(WIFSIGNALED(raw)) << "ended with status " << WEXITSTATUS(raw);
      EXPECT_EQ(WTERMSIG(raw), signal_number);
      // On an idle machine the tool ends within 100 ms (a few as a rule);
      // the bound only tells a stop that is seen from one that is swallowed
      // (minutes), with room for a machine loaded with other tests.
      EXPECT_LT(took.count(), 10000) << took.count() << " ms";
      ExpectEarlierPairAlone();
    }
  }
}

}  // namespace
}  // namespace hillcast::testing
