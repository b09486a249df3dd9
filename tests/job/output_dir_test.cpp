// --output-dir DIR: the files go into DIR, which must exist; the staging,
// the spill files, the lock and the free-space check happen there, and
// messages and the summary name the files as DIR/NAME.EXT, the folder as
// given.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "job/batch_tool.h"
#include "temp_dir.h"

namespace hillcast::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Batch() { return BuildDir() + "/hillcast-batch"; }

std::string Fields(const std::string& formula, int steps, const std::string& more) {
  return " --formula " + Quoted(formula) + " --x1 -1 --z1 -1 --x2 1 --z2 1 --xsteps " +
         std::to_string(steps) + " --zsteps " + std::to_string(steps) + " --name dm " + more;
}

TEST(OutputDir, TheFilesGoIntoTheFolderAndNowhereElse) {
  struct Case {
    const char* options;
    const char* folder;  // as given
    std::vector<std::string> files;
    const char* summary;
  } cases[] = {
      {"", "out", {"dm.inc", "dm.pov"}, "out/dm.pov, out/dm.inc: 64 cells,"},
      {"--format mesh2", "out/", {"dm.inc", "dm.pov"}, "out/dm.pov, out/dm.inc: 64 cells,"},
      {"--format ply --holes", "./out", {"dm.ply"}, "./out/dm.ply: 64 cells,"},
      {"--format gltf", "out/../out", {"dm.glb"}, "out/../out/dm.glb: 64 cells,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TempDir dir;
    fs::create_directory("out");
    const CommandResult r = RunCommand(Batch() + Fields("sqrt(3-(x*x+z*z))", 8, c.options) +
                                       " --output-dir " + c.folder);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.rfind(c.summary, 0), 0u) << r.output;
    EXPECT_EQ(Entries("out"), c.files);
    EXPECT_EQ(Entries("."), std::vector<std::string>{"out"});
  }
}

// The files of a run into the folder are those of a run in it.
TEST(OutputDir, TheFilesAreThoseOfARunInTheFolder) {
  TempDir dir;
  fs::create_directories("out/in");
  for (const char* format : {"union", "obj"}) {
    SCOPED_TRACE(format);
    const std::string fields = Fields("x*z", 5, std::string("--quiet --format ") + format);
    ASSERT_EQ(RunCommand("cd out/in && " + Batch() + fields).status, 0);
    ASSERT_EQ(RunCommand(Batch() + fields + " --output-dir out").status, 0);
    for (const std::string& file : Entries("out/in")) {
      EXPECT_EQ(ReadFile("out/" + file), ReadFile("out/in/" + file)) << file;
    }
  }
}

TEST(OutputDir, RefusesAFolderThatIsNotThere) {
  struct Case {
    const char* folder;
    const char* message;
  } cases[] = {
      {"nowhere", "--output-dir: there is no folder \"nowhere\""},
      {"afile", "--output-dir: \"afile\" is not a folder"},
      {"afile/in", "--output-dir: there is no folder \"afile/in\""},
      {"''", "--output-dir: there is no folder \"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    TempDir dir;
    std::ofstream("afile") << "a file";
    const CommandResult r = RunCommand(Batch() + Fields("x", 2, "") + " --output-dir " + c.folder);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(Entries("."), std::vector<std::string>{"afile"});
  }
}

// A failure names the file as DIR/NAME.EXT, the folder as given.
TEST(OutputDir, MessagesNameTheFileInTheFolderAsGiven) {
  TempDir dir;
  fs::create_directories("out/dm.inc");
  const CommandResult r = RunCommand(Batch() + Fields("x", 2, "") + " --output-dir out/");
  EXPECT_EQ(r.status, 5) << r.output;
  EXPECT_NE(r.output.find("cannot create out/dm.inc: Is a directory"), std::string::npos)
      << r.output;
}

// The staging and the spill files are in the folder: a full folder on a
// small tmpfs fails with 101 and keeps its earlier files, whatever room the
// current folder has.
TEST(OutputDir, AFullFolderLeavesItsEarlierFiles) {
  TempDir dir;
  fs::create_directory("small");
  const std::string script =
      "mount -t tmpfs -o size=256k tmpfs small || exit 77; "
      "printf 'earlier\\r\\n' > small/dm.inc && printf 'earlier\\r\\n' > small/dm.pov && " +
      Batch() + Fields("sin(x)*z", 100, "--quiet --no-space-check --format mesh2") +
      " --output-dir small; echo status=$?; ls -A small > listing; cat small/dm.inc > inc";
  const CommandResult r = RunCommand("unshare -rm sh -c " + Quoted(script));
  if (r.status == 77 || r.output.find("unshare:") != std::string::npos) {
    GTEST_SKIP() << "no tmpfs can be mounted here: " << r.output;
  }
  EXPECT_NE(r.output.find("status=101"), std::string::npos) << r.output;
  EXPECT_EQ(ReadFile("listing"), "dm.inc\ndm.pov\n");
  EXPECT_EQ(ReadFile("inc"), "earlier\r\n");
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"inc", "listing", "small"}));
}

// Nothing of a run stands in the current folder, not even a spill file (the
// mesh2's normals and faces pass their 1 MB buffers at 300 x 300): a
// current folder with no room left does not stop a run into another one.
TEST(OutputDir, AFullCurrentFolderDoesNotMatter) {
  TempDir dir;
  fs::create_directories("small");
  fs::create_directories("roomy");
  const std::string script = "mount -t tmpfs -o size=64k tmpfs small || exit 77; cd small && "
                             "dd if=/dev/zero of=fill bs=1k count=64 2>/dev/null; " +
                             Batch() + Fields("sin(x)*z", 300, "--quiet --format mesh2") +
                             " --output-dir ../roomy; echo status=$?; ls -A > ../listing";
  const CommandResult r = RunCommand("unshare -rm sh -c " + Quoted(script));
  if (r.status == 77 || r.output.find("unshare:") != std::string::npos) {
    GTEST_SKIP() << "no tmpfs can be mounted here: " << r.output;
  }
  EXPECT_NE(r.output.find("status=0"), std::string::npos) << r.output;
  EXPECT_EQ(ReadFile("listing"), "fill\n");
  EXPECT_EQ(Entries("roomy"), (std::vector<std::string>{"dm.inc", "dm.pov"}));
  EXPECT_TRUE(ReadFile("roomy/dm.inc").ends_with("\t}\r\n}\r\n"));
}

// Runs from different folders into one folder at once take its lock in
// turn: one run's whole pair is left.
TEST(OutputDir, ConcurrentRunsIntoOneFolderLeaveOneWholePair) {
  TempDir dir;
  fs::create_directory("out");
  std::string command;
  for (int run = 1; run <= 4; ++run) {
    const std::string here = "from" + std::to_string(run);
    fs::create_directory(here);
    command += "(cd " + here + " && " + Batch() +
               Fields(std::to_string(run) + "*x+z", 100, "--quiet") + " --output-dir ../out) & ";
  }
  const CommandResult r = RunCommand(command + "wait");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Entries("out"), (std::vector<std::string>{"dm.inc", "dm.pov"}));
  const std::string pov = ReadFile("out/dm.pov"), inc = ReadFile("out/dm.inc");
  EXPECT_EQ(pov.substr(0, pov.find("\r\n")), inc.substr(0, inc.find("\r\n")));
  EXPECT_TRUE(inc.ends_with("\t}\r\n}\r\n"));
}

// POV-Ray renders the scene in the folder, finding its NAME.inc there,
// whatever the folder's name holds that POV-Ray's option parser would split
// at or read otherwise (blanks, quotes, ";", "=", "#", bytes beyond ASCII).
TEST(OutputDir, TheRenderIsMadeInTheFolder) {
  if (RunCommand("command -v povray").status != 0) GTEST_SKIP() << "no POV-Ray";
  for (const std::string folder : {"out", "with blank/and tab\t", "semi;colon=eq#hash",
                                   "quo\"te'apos", "\xc3\xbcn\xc3\xaf", "+W9 -D"}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    fs::create_directories(folder);
    const CommandResult r = RunCommand(Batch() + Fields("x*z", 4, "--render 32x24") +
                                       " --output-dir " + Quoted(folder));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(folder + "/dm.png: 32 x 24 pixels"), std::string::npos) << r.output;
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"dm.inc", "dm.png", "dm.pov"}));
  }
}

// The form takes the same option on its command line, and no option of the batch run.
TEST(OutputDir, TheFormRefusesOtherArgumentsAndMissingFolders) {
  TempDir dir;
  const std::string form = BuildDir() + "/hillcast";
  const CommandResult other = RunCommand(form + " --name x </dev/null");
  EXPECT_EQ(other.status, 2) << other.output;
  EXPECT_NE(
      other.output.find("hillcast: unexpected argument --name (the form takes only the options "
                        "that shape the files: "),
      std::string::npos)
      << other.output;
  const CommandResult missing = RunCommand(form + " --output-dir=nowhere </dev/null");
  EXPECT_EQ(missing.status, 2) << missing.output;
  EXPECT_NE(missing.output.find("hillcast: --output-dir: there is no folder \"nowhere\""),
            std::string::npos)
      << missing.output;
}

}  // namespace
}  // namespace hillcast::testing
