// --refine and --tolerance in the batch tool: the files of both POV-Ray
// formats, byte for byte the plain grid's at 0 levels and the same for any
// thread count, the two formats describing the same triangles, POV-Ray
// taking them, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "job/batch_tool.h"
#include "job/exchange_files.h"
#include "temp_dir.h"

namespace hillcast::testing {
namespace {

const char kBump[] = "1/(1+100*(x*x+z*z))";

CommandResult Bump(const std::string& name, const std::string& more) {
  return RunBatch(kBump, "-2", "-2", "2.3", "2", "12", "10", name, "--quiet " + more);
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

// The mesh2's shared points name the union's triangles, one for one; the
// summary counts what the files hold.
TEST(RefineBatch, BothFormatsHoldTheSameTrianglesAndTheSummaryCountsThem) {
  TempDir dir;
  const std::string more = "--refine 4 --decimals 6";
  const CommandResult u =
      RunBatch(kBump, "-2", "-2", "2.3", "2", "12", "10", "uni", more + " --format union");
  const CommandResult m =
      RunBatch(kBump, "-2", "-2", "2.3", "2", "12", "10", "msh", more + " --format mesh2");
  ASSERT_EQ(u.status, 0) << u.output;
  ASSERT_EQ(m.status, 0) << m.output;
  const auto from_union = UnionTriangles(ReadFile("uni.inc"));
  const MeshFile mesh2 = ReadMesh2(ReadFile("msh.inc"));
  ASSERT_EQ(mesh2.problem, "");
  EXPECT_EQ(from_union, mesh2.triangles);
  EXPECT_GT(from_union.size(), 4u * 12 * 10);
  const std::string triangles = std::to_string(from_union.size()) + " triangles, ";
  EXPECT_NE(u.output.find(triangles + std::to_string(3 * from_union.size()) + " vertices"),
            std::string::npos)
      << u.output;
  EXPECT_NE(m.output.find(triangles + std::to_string(mesh2.vertices.size()) + " vertices"),
            std::string::npos)
      << m.output;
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
    SCOPED_TRACE(format);
    TempDir dir;
    ASSERT_EQ(Bump("bump", std::string("--refine 6 --pretty --format ") + format).status, 0);
    const CommandResult r = RunCommand("povray +Ibump.pov +Obump.png +W64 +H48 -D -V");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Warning:"), std::string::npos) << r.output;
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
      {"--refine 2 --format stl", "--refine: give --format union or mesh2 with it"},
      {"--refine 2 --format heightfield", "--refine: give --format union or mesh2 with it"},
      {"--refine 2 --holes", "--refine: a refined surface cannot have holes or be clipped yet"},
      {"--refine 2 --clip 0,0.5", "--refine: a refined surface cannot have holes or be clipped"},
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

}  // namespace
}  // namespace hillcast::testing
