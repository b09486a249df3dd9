// --refine and --tolerance in the batch tool: the files of both POV-Ray
// formats, byte for byte the plain grid's at 0 levels and the same for any
// thread count, the two formats describing the same triangles, POV-Ray
// taking them, and the refusals.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "job/batch_tool.h"
#include "job/exchange_files.h"
#include "temp_dir.h"

extern char** environ;

namespace hillcast::testing {
namespace {

const char kBump[] = "1/(1+100*(x*x+z*z))";

CommandResult Bump(const std::string& name, const std::string& more) {
  return RunBatch(kBump, "-2", "-2", "2.3", "2", "12", "10", name, "--quiet " + more);
}

// The dome over -1..1 at 10 x 10: its rim is the unit circle.
const char kDome[] = "sqrt(1-(x*x+z*z))";
CommandResult Dome(const std::string& name, const std::string& more) {
  return RunBatch(kDome, "-1", "-1", "1", "1", "10", "10", name, more);
}

// 1/(x*x+z*z+0.1) over -2..2 at 10 x 10 cut flat at 3.
const char kPeak[] = "1/(x*x+z*z+0.1)";
CommandResult ClippedPeak(const std::string& name, const std::string& more) {
  return RunBatch(kPeak, "-2", "-2", "2", "2", "10", "10", name, "--clip 0,3 " + more);
}

std::string WithName(std::string bytes, const std::string& from, const std::string& to) {
  for (std::size_t p; (p = bytes.find(from)) != std::string::npos;) {
    bytes.replace(p, from.size(), to);
  }
  return bytes;
}

// A union file's smooth triangles: the first, third and fifth vector of
// each record.
std::vector<std::vector<FilePoint>> UnionTriangles(const std::string& text) {
  std::vector<std::vector<FilePoint>> triangles;
  for (std::size_t at = text.find("smooth_triangle"); at != std::string::npos;
       at = text.find("smooth_triangle", at + 1)) {
    std::vector<FilePoint> t;
    std::size_t p = at;
    for (int v = 0; v < 6; ++v) {
      p = text.find('<', p + 1);
      if (v % 2 != 0) continue;
      FilePoint point;
      char* next = nullptr;
      point.x = std::strtod(text.c_str() + p + 1, &next);
      point.y = std::strtod(next + 1, &next);
      point.z = std::strtod(next + 1, &next);
      t.push_back(point);
    }
    triangles.push_back(t);
  }
  return triangles;
}

TEST(RefineBatch, ZeroLevelsWriteThePlainGridsBytes) {
  for (const char* format : {"union", "mesh2", "obj"}) {
    SCOPED_TRACE(format);
    TempDir dir;
    const std::string f = std::string("--format ") + format;
    ASSERT_EQ(Bump("plain", f).status, 0);
    ASSERT_EQ(Bump("zero", f + " --refine 0 --tolerance 0.5").status, 0);
    const std::string ext = std::string(format) == "obj" ? ".obj" : ".inc";
    std::string plain = ReadFile("plain" + ext), zero = ReadFile("zero" + ext);
    // The scene name is the one difference.
    for (std::size_t p; (p = zero.find("zero")) != std::string::npos;) zero.replace(p, 4, "plain");
    EXPECT_EQ(plain, zero);
  }
}

TEST(RefineBatch, TheFilesDoNotDependOnTheThreads) {
  for (const char* format : {"union", "mesh2"}) {
    SCOPED_TRACE(format);
    TempDir dir;
    const std::string f = std::string("--format ") + format + " --refine 5 --decimals 6";
    ASSERT_EQ(Bump("one", f + " --threads 1").status, 0);
    ASSERT_EQ(Bump("six", f + " --threads 6").status, 0);
    std::string one = ReadFile("one.inc"), six = ReadFile("six.inc");
    for (std::size_t p; (p = six.find("six")) != std::string::npos;) six.replace(p, 3, "one");
    EXPECT_EQ(one, six);
  }
}

// The bands of columns that refine a grid on the workers meet at every
// column edge with one column a band; their files, and a stop's message,
// are the single thread's to the byte.
TEST(RefineBatch, EveryThreadCountWritesTheSingleThreadsBytes) {
  const struct {
    const char* formula;
    const char *low, *high, *xsteps, *zsteps, *more;
  } cases[] = {
      {kBump, "-2", "2.3", "12", "10", "--refine 5"},
      {"1/(x*x+z*z+0.1)", "-2", "2", "9", "7", "--refine 8"},
      {"sin(x)*cos(z)", "-4", "4", "20", "13", "--refine 3 --tolerance 0.0001"},
      // Several bands a worker, taken in turn (64 columns: four bands each of two).
      {"sin(x)*cos(z)", "-4", "4", "64", "5", "--refine 3 --tolerance 0.0001"},
      {"x*x-z*z", "-1", "1", "5", "3", "--refine 6 --tolerance 0.00001"},
      {"sin(3*x)*z", "-1", "1.3", "1", "4", "--refine 7"},
      // A cell split once by the cell beyond it puts a midpoint on the edge
      // between bands.
      {"sin(x)", "-100", "-1", "8", "3", "--refine 2"},
      {"1/(x-0.65)", "-1", "1", "8", "6", "--refine 4"},  // stops in row 0, band 6 of 7
      {"1/(1+100*(x*x+z*z))+1/(z-0.9)", "-1", "1", "6", "10", "--refine 6"},  // stops in row 9
      // Rim points on the edges between bands and rows, and leaves left out.
      {"sqrt(1-(x*x+z*z))", "-1.1", "1.2", "9", "7", "--refine 5 --holes"},
      {"ln(x+z)", "-1", "1", "8", "8", "--refine 4 --holes"},
      {"sin(x)*cos(z)", "-4", "4", "12", "12", "--refine 3 --clip -0.5,0.5"},
  };
  for (const auto& c : cases) {
    for (const char* format : {"union", "mesh2"}) {
      SCOPED_TRACE(std::string(c.formula) + " " + c.more + " --format " + format);
      TempDir dir;
      const std::string more = std::string(c.more) + " --format " + format;
      const auto run = [&](const char* threads) {
        CommandResult r = RunBatch(c.formula, c.low, c.low, c.high, c.high, c.xsteps, c.zsteps,
                                   std::string("t") + threads, more + " --threads " + threads);
        std::string inc = std::filesystem::exists(std::string("t") + threads + ".inc")
                              ? ReadFile(std::string("t") + threads + ".inc")
                              : "";
        for (std::string* text : {&r.output, &inc}) {
          for (std::size_t p; (p = text->find(std::string("t") + threads)) != std::string::npos;) {
            text->replace(p, 1 + std::strlen(threads), "NAME");
          }
        }
        // The time the run took is the one difference in the summary.
        for (std::size_t s = r.output.find(" s"); s != std::string::npos;
             s = r.output.find(" s", s + 1)) {
          const std::size_t comma = r.output.rfind(", ", s);
          if (comma != std::string::npos && comma + 2 < s &&
              r.output.find_first_not_of("0123456789.", comma + 2) == s) {
            r.output.erase(comma, s + 2 - comma);  // ", 0.88 s"
            break;
          }
        }
        return std::pair{r, inc};
      };
      const auto [one, one_inc] = run("1");
      for (const char* threads : {"2", "7"}) {
        SCOPED_TRACE(std::string("--threads ") + threads);
        const auto [many, many_inc] = run(threads);
        EXPECT_EQ(one.status, many.status);
        EXPECT_EQ(one.output, many.output);
        EXPECT_TRUE(one_inc == many_inc) << "the files differ";
      }
    }
  }
}

// A break signal while the bands refine (slow powers: every sample takes
// long) stops the workers and the writer alike and ends the tool as the
// signal would; the earlier files stay as they were, and nothing else.
TEST(RefineBatch, ABreakSignalWhileRefiningLeavesTheEarlierFiles) {
  for (const char* format : {"union", "mesh2"}) {
    for (const char* threads : {"", " --threads 1"}) {
      for (const int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(std::string(format) + threads + ", signal " + std::to_string(signal_number));
        TempDir dir;
        std::ofstream("big.pov", std::ios::binary) << "earlier scene\r\n";
        std::ofstream("big.inc", std::ios::binary) << "earlier mesh\r\n";
        const std::string command =
            "exec " + BuildDir() +
            "/hillcast-batch --formula '(1+x/25000000)^2147483647' --x1 -1 --z1 -1 --x2 1 --z2 1"
            " --xsteps 30 --zsteps 30 --name big --quiet --no-space-check --refine 4 --format " +
            format + threads;
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ),
                  0);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        kill(pid, signal_number);
        int raw = 0;
        waitpid(pid, &raw, 0);
        ASSERT_TRUE(WIFSIGNALED(raw)) << "ended with status " << WEXITSTATUS(raw);
        EXPECT_EQ(WTERMSIG(raw), signal_number);
        EXPECT_EQ(ReadFile("big.pov"), "earlier scene\r\n");
        EXPECT_EQ(ReadFile("big.inc"), "earlier mesh\r\n");
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(".")) {
          names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"big.inc", "big.pov"}));
      }
    }
  }
}

// The files of one grid written as a union (uni.inc) and as a mesh2
// (msh.inc), read back.
struct BothFormats {
  std::vector<std::vector<FilePoint>> from_union;
  MeshFile mesh2;
};

// Both runs succeeded, their files hold the same triangles, and each summary
// counts what its file holds: the union three vertices a triangle, the mesh2
// its shared points.
void ExpectSameTrianglesCounted(const CommandResult& u, const CommandResult& m, BothFormats* both) {
  ASSERT_EQ(u.status, 0) << u.output;
  ASSERT_EQ(m.status, 0) << m.output;
  both->from_union = UnionTriangles(ReadFile("uni.inc"));
  both->mesh2 = ReadMesh2(ReadFile("msh.inc"));
  ASSERT_EQ(both->mesh2.problem, "");
  EXPECT_EQ(both->from_union, both->mesh2.triangles);
  const std::string triangles = std::to_string(both->from_union.size()) + " triangles, ";
  EXPECT_NE(u.output.find(triangles + std::to_string(3 * both->from_union.size()) + " vertices"),
            std::string::npos)
      << u.output;
  EXPECT_NE(m.output.find(triangles + std::to_string(both->mesh2.vertices.size()) + " vertices"),
            std::string::npos)
      << m.output;
}

// The mesh2's shared points name the union's triangles, one for one; the
// summary counts what the files hold.
TEST(RefineBatch, BothFormatsHoldTheSameTrianglesAndTheSummaryCountsThem) {
  TempDir dir;
  const std::string more = "--refine 4 --decimals 6";
  const CommandResult u =
      RunBatch(kBump, "-2", "-2", "2.3", "2", "12", "10", "uni", more + " --format union");
  const CommandResult m =
      RunBatch(kBump, "-2", "-2", "2.3", "2", "12", "10", "msh", more + " --format mesh2");
  BothFormats both;
  ASSERT_NO_FATAL_FAILURE(ExpectSameTrianglesCounted(u, m, &both));
  const auto& from_union = both.from_union;
  const MeshFile& mesh2 = both.mesh2;
  EXPECT_GT(from_union.size(), 4u * 12 * 10);
  // Each point once: as many as the union's distinct corners.
  std::vector<FilePoint> corners;
  for (const auto& t : from_union) corners.insert(corners.end(), t.begin(), t.end());
  const auto less = [](const FilePoint& a, const FilePoint& b) {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
  };
  std::sort(corners.begin(), corners.end(), less);
  corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
  EXPECT_EQ(corners.size(), mesh2.vertices.size());
}

TEST(RefineBatch, PovrayTakesBothFormatsWithoutAWarning) {
  if (RunCommand("command -v povray").status != 0) GTEST_SKIP() << "povray is not installed";
  for (const char* format : {"union", "mesh2"}) {
    for (const bool cut : {false, true}) {
      SCOPED_TRACE(std::string(format) + (cut ? " cut" : ""));
      TempDir dir;
      const std::string more = std::string("--refine 6 --pretty --format ") + format;
      ASSERT_EQ((cut ? Dome("bump", more + " --holes") : Bump("bump", more)).status, 0);
      const CommandResult r = RunCommand("povray +Ibump.pov +Obump.png +W64 +H48 -D -V");
      EXPECT_EQ(r.status, 0) << r.output;
      EXPECT_EQ(r.output.find("Warning:"), std::string::npos) << r.output;
    }
  }
}

TEST(RefineBatch, RefusesWhatItCannotDraw) {
  const struct {
    const char* options;
    const char* message;
  } cases[] = {
      {"--refine 9", "--refine: give a whole number of levels from 0 to 8"},
      {"--refine -1", "--refine: give a whole number of levels from 0 to 8"},
      {"--refine two", "--refine: give a whole number of levels from 0 to 8"},
      {"--refine 2 --format heightfield",
       "--refine: --format heightfield holds the plain grid alone; give union, mesh2, obj, ply, "
       "stl or gltf"},
      {"--refine 3 --format stl --solid 0.01",
       "--solid: the base must lie below the lowest height of the surface, 0.00"},
      {"--refine 2 --clip 5,6", "--clip: every height of the grid lies outside the range"},
      {"--refine 2 --tolerance 0", "--tolerance: give a fraction of the height range"},
      {"--refine 2 --tolerance 2", "--tolerance: give a fraction of the height range"},
      {"--refine 2 --tolerance x", "--tolerance: give a fraction of the height range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    TempDir dir;
    const CommandResult r = Bump("bump", c.options);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists("bump.inc"));
  }
}

// With holes and clipped, as the plain grid at 0 levels and the same for
// any thread count.
TEST(RefineBatch, CutSurfacesWriteThePlainBytesAtZeroLevelsAndDoNotDependOnTheThreads) {
  const struct {
    const char* formula;
    const char *low, *high, *options;
  } cases[] = {
      {kDome, "-1", "1", "--holes"},
      {"ln(x+z)", "-1", "1", "--holes"},
      {kPeak, "-2", "2", "--clip 0,3"},
  };
  for (const auto& c : cases) {
    for (const char* format : {"union", "mesh2"}) {
      SCOPED_TRACE(std::string(c.formula) + " " + c.options + " " + format);
      TempDir dir;
      const std::string more =
          std::string("--quiet --decimals 6 --format ") + format + " " + c.options;
      const auto run = [&](const std::string& name, const std::string& extra) {
        const CommandResult r =
            RunBatch(c.formula, c.low, c.low, c.high, c.high, "13", "11", name, more + extra);
        EXPECT_EQ(r.status, 0) << r.output;
        return WithName(ReadFile(name + ".inc"), name, "n0");
      };
      EXPECT_TRUE(run("plain", "") == run("zero", " --refine 0")) << "0 levels";
      EXPECT_TRUE(run("one", " --refine 4 --threads 1") == run("four", " --refine 4 --threads 4"))
          << "1 and 4 threads";
    }
  }
}

// The edges of a mesh2's faces, by the numbers of their points in the order
// written (a point twice in the vertices would hide a crack), and how often
// each is met in that direction; a degenerate face fails.
std::map<std::pair<int, int>, int> EdgeUses(const MeshFile& mesh) {
  std::map<std::tuple<double, double, double>, int> number;
  for (const FilePoint& p : mesh.vertices) {
    const int n = static_cast<int>(number.size());
    EXPECT_TRUE(number.try_emplace({p.x, p.y, p.z}, n).second) << "a point written twice";
  }
  std::map<std::pair<int, int>, int> uses;
  for (const auto& t : mesh.triangles) {
    const double area =
        (t[1].x - t[0].x) * (t[2].z - t[0].z) - (t[2].x - t[0].x) * (t[1].z - t[0].z);
    EXPECT_GT(std::fabs(area), 1e-12) << "a degenerate triangle";
    for (std::size_t i = 0; i < 3; ++i) {
      const FilePoint &a = t[i], &b = t[(i + 1) % 3];
      const int uses_now = ++uses[{number[{a.x, a.y, a.z}], number[{b.x, b.y, b.z}]}];
      EXPECT_EQ(uses_now, 1) << "an edge twice in one direction";
    }
  }
  return uses;
}

// The points of the edges met once that do not lie on the grid's border.
std::vector<FilePoint> RimPoints(const MeshFile& mesh, double low, double high) {
  std::vector<FilePoint> rim;
  const auto uses = EdgeUses(mesh);
  for (const auto& [edge, n] : uses) {
    if (uses.contains({edge.second, edge.first})) continue;
    const FilePoint& a = mesh.vertices[static_cast<std::size_t>(edge.first)];
    const FilePoint& b = mesh.vertices[static_cast<std::size_t>(edge.second)];
    const auto border = [&](double u, double v) { return u == v && (u == low || u == high); };
    if (border(a.x, b.x) || border(a.z, b.z)) continue;
    rim.push_back(a);
  }
  return rim;
}

// The dome at 10 x 10 refined 3 times with holes: in the mesh2 every edge
// inside is shared by two faces and every other lies on the rim, within
// 0.001 of a finest step of the unit circle; no triangle is degenerate; the
// union holds the same triangles, and the summary counts both files right.
TEST(RefineBatch, TheRefinedDomeHasNoCrackAndItsRimOnTheCircle) {
  TempDir dir;
  // Without --quiet: the summary line is the output.
  const std::string more = "--refine 3 --holes --decimals 9";
  const CommandResult u = Dome("uni", "--format union " + more);
  const CommandResult m = Dome("msh", "--format mesh2 " + more);
  BothFormats both;
  ASSERT_NO_FATAL_FAILURE(ExpectSameTrianglesCounted(u, m, &both));
  const MeshFile& mesh2 = both.mesh2;
  EXPECT_EQ(m.output.find(" 0 cells cut"), std::string::npos) << m.output;
  const double finest = 0.2 / 8;
  const std::vector<FilePoint> rim = RimPoints(mesh2, -1, 1);
  for (const FilePoint& p : rim) {
    EXPECT_NEAR(std::hypot(p.x, p.z), 1.0, 0.001 * finest)
        << "an edge of one face off the rim at " << p.x << ", " << p.z;
  }
  // The rim goes round: at least one edge per finest step along the circle.
  EXPECT_GT(rim.size(), static_cast<std::size_t>(2 * 3.14159 / finest));
}

// 1/(x*x+z*z+0.1) clipped at 3 and refined twice: its top is cut flat at 3,
// the edges of one face inside the grid all on the circle where the height
// is 3, nothing above it.
TEST(RefineBatch, TheClippedPeakIsCutFlat) {
  TempDir dir;
  const CommandResult r = ClippedPeak("peak", "--refine 2 --format mesh2 --decimals 9");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find(" 0 cells cut"), std::string::npos) << r.output;
  const MeshFile mesh2 = ReadMesh2(ReadFile("peak.inc"));
  ASSERT_EQ(mesh2.problem, "");
  for (const FilePoint& p : mesh2.vertices) EXPECT_LE(p.y, 3.0);
  const std::vector<FilePoint> rim = RimPoints(mesh2, -2, 2);
  EXPECT_GT(rim.size(), 40u);
  // Within 0.001 of a finest step of the circle where the height is 3.
  const double radius = std::sqrt(1.0 / 3 - 0.1), finest = 0.4 / 4;
  for (const FilePoint& p : rim) {
    EXPECT_NEAR(std::hypot(p.x, p.z), radius, 0.001 * finest)
        << "an edge of one face off the cut at " << p.x << ", " << p.z;
    EXPECT_GE(p.y, 2.999);
  }
}

// The tolerance is a share of the heights drawn: with --clip, of the clip's
// range. A needle of 1000 at one sample, cut off by the clip, once made the
// probed range 1000 and the tolerance 10000 times coarser, so that the
// ripples around it were left at 133 cells where without the needle they
// take 4024.
TEST(RefineBatch, AClippedPeakLeavesTheToleranceToTheHeightsDrawn) {
  TempDir dir;
  const std::string ripples = "0.05*sin(3*x)*cos(3*z)";
  const std::string needle = "0.000001/(0.000000001+(x-0.9)*(x-0.9)+(z-0.9)*(z-0.9))";
  const auto cells = [](const std::string& formula) {
    const CommandResult r = RunBatch(formula, "-1", "-1", "1", "1", "10", "10", "clipped",
                                     "--clip -0.06,0.06 --refine 3 --format mesh2");
    EXPECT_EQ(r.status, 0) << r.output;
    return std::atol(r.output.substr(r.output.find(": ") + 2).c_str());
  };
  const long alone = cells(ripples), with_needle = cells(ripples + "+" + needle);
  EXPECT_GT(alone, 2000);
  EXPECT_GT(with_needle, alone * 8 / 10) << alone << " cells without the needle";
}

}  // namespace
}  // namespace hillcast::testing
