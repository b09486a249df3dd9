// The rules of the output files under faults, over every format: a stop, a
// full disk or a file-size limit leaves the earlier files byte for byte and
// nothing else; links and FIFOs at the names are replaced, never followed;
// runs into one name at once leave one run's whole files.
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

#include "job/batch_tool.h"
#include "job/exchange_files.h"
#include "temp_dir.h"

extern char** environ;

namespace hillcast::testing {
namespace {

namespace fs = std::filesystem;

struct Format {
  const char* word;
  std::vector<std::string> files;              // what a run named "big" writes, sorted
  MeshFile (*read)(const std::string& bytes);  // nullptr: the POV-Ray text
  // How many times the cells along each axis the size faults need: the
  // height field's files are small, its heights' temporary file 8 bytes a
  // corner.
  int size_factor = 1;
  // Drawn with holes: a point without value is cut around, not a stop.
  bool holes = false;
};

const Format kFormats[] = {
    {"union", {"big.inc", "big.pov"}, nullptr},
    {"mesh2", {"big.inc", "big.pov"}, nullptr},
    {"union --refine 3", {"big.inc", "big.pov"}, nullptr},
    {"mesh2 --refine 3", {"big.inc", "big.pov"}, nullptr},
    {"union --refine 3 --holes", {"big.inc", "big.pov"}, nullptr, 1, true},
    {"mesh2 --refine 3 --clip -0.5,0.5", {"big.inc", "big.pov"}, nullptr, 1, true},
    {"obj", {"big.obj"}, ReadObj},
    {"ply", {"big.ply"}, ReadPly},
    {"stl", {"big.stl"}, ReadStl},
    {"gltf", {"big.glb"}, ReadGlb},
    {"obj --refine 3", {"big.obj"}, ReadObj},
    {"ply --refine 3 --holes", {"big.ply"}, ReadPly, 1, true},
    {"stl --refine 3 --solid -99", {"big.stl"}, ReadStl},
    {"gltf --refine 3 --clip -0.5,0.5", {"big.glb"}, ReadGlb, 1, true},
    {"heightfield", {"big.inc", "big.pov", "big_h.png"}, nullptr, 3},
};

std::string Batch() { return BuildDir() + "/hillcast-batch"; }

std::string Fields(const Format& f, const std::string& formula, int steps,
                   const std::string& x1 = "-1", const std::string& x2 = "1") {
  return " --formula " + Quoted(formula) + " --x1 " + x1 + " --z1 -1 --x2 " + x2 +
         " --z2 1 --xsteps " + std::to_string(steps) + " --zsteps " + std::to_string(steps) +
         " --name big --quiet --format " + f.word;
}

std::string Earlier(const std::string& file) { return "earlier " + file + "\r\n"; }

void PlantEarlierFiles(const Format& f) {
  for (const std::string& file : f.files) std::ofstream(file, std::ios::binary) << Earlier(file);
}

std::vector<std::string> Entries(const fs::path& folder = ".") {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void ExpectEarlierFilesAlone(const Format& f) {
  for (const std::string& file : f.files) EXPECT_EQ(ReadFile(file), Earlier(file)) << file;
  EXPECT_EQ(Entries(), f.files);
}

// Whole files of a grid of `steps` x `steps` cells.
void ExpectWhole(const Format& f, int steps, const fs::path& folder = ".") {
  if (f.read == nullptr) {
    const std::string inc = ReadFile(folder / "big.inc");
    EXPECT_TRUE(inc.ends_with("}\r\n")) << f.word;
    EXPECT_NE(ReadFile(folder / "big.pov").find("#include \"big.inc\""), std::string::npos);
    return;
  }
  const MeshFile m = f.read(ReadFile(folder / f.files[0]));
  EXPECT_EQ(m.problem, "") << f.word;
  // A refined grid has as many triangles as its cells split, clipped or cut.
  if (std::string(f.word).find("--refine") != std::string::npos) {
    EXPECT_GT(m.triangles.size(), 0u) << f.word;
    return;
  }
  EXPECT_EQ(m.triangles.size(), 4u * steps * steps) << f.word;
}

struct StopCase {
  const char* what;
  std::string (*command)(const Format& f);
  int status;
  const char* message;
};

TEST(FormatFaults, EveryStopLeavesTheEarlierFilesAndNothingElse) {
  const StopCase cases[] = {
      {"a point without value in the sweep",
       [](const Format& f) { return Batch() + Fields(f, "1/x", 4, "-1", "3"); }, 200,
       "division by zero"},
      {"a file-size limit of 100 blocks of 512 bytes",
       [](const Format& f) {
         return "ulimit -f 100 && " + Batch() + Fields(f, "sin(x)*z", 200 * f.size_factor);
       },
       // The first byte past the limit, whichever file or temporary file
       // of the format meets it first.
       101, "Runtime error 101 at 0000:C800."},
      {"a file-size limit past the first reservations",
       [](const Format& f) {
         return "ulimit -f 20000 && " + Batch() + Fields(f, "sin(x)*z", 700 * f.size_factor);
       },
       101, "Runtime error 101 at "},
  };
  for (const Format& f : kFormats) {
    for (const StopCase& c : cases) {
      if (f.holes && c.status == 200) continue;  // drawn around the point
      SCOPED_TRACE(std::string(f.word) + ": " + c.what);
      TempDir dir;
      PlantEarlierFiles(f);
      const CommandResult r = RunCommand(c.command(f));
      EXPECT_EQ(r.status, c.status) << r.output;
      EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
      ExpectEarlierFilesAlone(f);
    }
  }
}

// A small tmpfs of its own, mounted in a namespace of the test's own where
// the machine allows it.
TEST(FormatFaults, AFullDiskLeavesTheEarlierFiles) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.word);
    TempDir dir;
    fs::create_directory("small");
    fs::current_path("small");
    PlantEarlierFiles(f);
    fs::current_path("..");
    const std::string script = "mount -t tmpfs -o size=256k tmpfs small || exit 77; cd small && "
                               "cp -a ../small.earlier/. . && " +
                               Batch() + Fields(f, "sin(x)*z", 100 * f.size_factor) +
                               " --no-space-check; echo status=$?; ls -A > ../listing; "
                               "cp -a . ../after";
    fs::rename("small", "small.earlier");
    fs::create_directory("small");
    const CommandResult r = RunCommand("unshare -rm sh -c " + Quoted(script));
    if (r.status == 77 || r.output.find("unshare:") != std::string::npos) {
      GTEST_SKIP() << "no tmpfs can be mounted here: " << r.output;
    }
    EXPECT_NE(r.output.find("status=101"), std::string::npos) << r.output;
    fs::current_path("after");
    ExpectEarlierFilesAlone(f);
    fs::current_path("..");
  }
}

// A symbolic link or a FIFO at an output name is replaced by the new file,
// never followed or opened: nothing outside the folder is written.
TEST(FormatFaults, LinksAndFifosAtTheNamesAreReplacedNeverFollowed) {
  for (const Format& f : kFormats) {
    const char* setups[] = {"ln -s ../victim ", "ln -s ../none ", "ln -s /dev/full ", "mkfifo "};
    for (const char* setup : setups) {
      SCOPED_TRACE(std::string(f.word) + ": " + setup);
      TempDir outer;
      std::ofstream("victim") << "not ours";
      fs::create_directory("run");
      fs::current_path("run");
      for (const std::string& file : f.files) {
        ASSERT_EQ(RunCommand(setup + file).status, 0);
      }
      const CommandResult r = RunCommand("timeout 20 " + Batch() + Fields(f, "x*z", 4));
      fs::current_path("..");
      EXPECT_EQ(r.status, 0) << r.output;
      EXPECT_EQ(ReadFile("victim"), "not ours");
      for (const std::string& file : f.files) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("run/" + file))) << file;
      }
      EXPECT_EQ(Entries("run"), f.files);
      ExpectWhole(f, 4, "run");
    }
  }
}

// Runs into one name at once leave one run's whole files.
TEST(FormatFaults, ConcurrentRunsLeaveOneRunsWholeFiles) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.word);
    TempDir dir;
    std::string command;
    for (int run = 1; run <= 5; ++run) {
      command += Batch() + Fields(f, std::to_string(run) + "*x+z", 100) + " & ";
    }
    const CommandResult r = RunCommand(command + "wait");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Entries(), f.files);
    ExpectWhole(f, 100);
  }
}

pid_t Spawn(const std::string& command) {
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    return -1;
  }
  return pid;
}

// A break signal in the sweep (slow powers: little to throw away) or in the
// wait for another run's commit ends the tool as the signal would, and the
// earlier files stay.
TEST(FormatFaults, ABreakSignalLeavesTheEarlierFiles) {
  for (const Format& f : kFormats) {
    for (const bool hold_lock : {false, true}) {
      SCOPED_TRACE(std::string(f.word) + (hold_lock ? ", waiting for the lock" : ", sweeping"));
      TempDir dir;
      PlantEarlierFiles(f);
      const int lock = open(".", O_RDONLY | O_DIRECTORY);
      if (hold_lock) {
        ASSERT_EQ(flock(lock, LOCK_EX), 0);
      }
      const std::string fields =
          hold_lock ? Fields(f, "x", 2) : Fields(f, "(1+x/25000000)^2147483647", 30);
      const pid_t pid = Spawn("exec " + Batch() + fields + " --no-space-check");
      ASSERT_GT(pid, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      kill(pid, SIGINT);
      int raw = 0;
      waitpid(pid, &raw, 0);
      close(lock);
      ASSERT_TRUE(WIFSIGNALED(raw)) << "ended with status " << WEXITSTATUS(raw);
      EXPECT_EQ(WTERMSIG(raw), SIGINT);
      ExpectEarlierFilesAlone(f);
    }
  }
}

}  // namespace
}  // namespace hillcast::testing
