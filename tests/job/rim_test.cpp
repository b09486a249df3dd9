// Surfaces cut along the edge of where they have a value (--holes) and at a
// height range (--clip), as the batch tool writes them: the same bytes for
// every thread count, the same bytes as without --holes where nothing is
// cut, a written mesh whose edges are shared by at most two faces, the
// clip's heights within its range, its refusals, and the dome's silhouette
// (plain and refined) against a dome of a finer grid in POV-Ray.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "job/batch_tool.h"
#include "temp_dir.h"

namespace hillcast::testing {
namespace {

bool HavePovray() { return RunCommand("command -v povray").status == 0; }

const char* const kDome = "sqrt(1-(x*x+z*z))";

// The three numbers of a "<a, b, c>" whose first number starts at text.
std::vector<double> Triple(const char* text) {
  std::vector<double> v(3);
  char* next = nullptr;
  v[0] = std::strtod(text, &next);
  v[1] = std::strtod(next + 1, &next);
  v[2] = std::strtod(next + 1, &next);
  return v;
}

// The numbers between "<" and ">" of each entry of a mesh2 block.
std::vector<std::vector<double>> Mesh2Block(const std::string& text, const char* name) {
  std::vector<std::vector<double>> entries;
  std::size_t at = text.find(name);
  const std::size_t end = text.find("\t}", at);
  for (at = text.find('<', at); at < end; at = text.find('<', at + 1))
    entries.push_back(Triple(text.c_str() + at + 1));
  return entries;
}

TEST(Rims, TheFilesDoNotDependOnTheThreadCount) {
  struct Case {
    const char* formula;
    const char* options;
  };
  const Case cases[] = {
      {kDome, "--holes"},
      {kDome, "--pretty --holes"},
      {"sqrt(x*z)", "--holes --format obj --decimals 6"},
      {"ln(x+z)", "--holes --format ply"},
      {"1/(x*x+z*z+0.1)", "--clip 0,3 --format stl"},
      {"tan(x)", "--clip -3,3 --format gltf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + " " + c.options);
    TempDir dir;
    std::string first;
    for (const char* threads : {"1", "3", "7"}) {
      const std::string name = std::string("t") + threads;
      const CommandResult r = RunBatch(c.formula, "-1", "-1", "1", "1", "29", "23", name,
                                       std::string(c.options) + " --quiet --threads " + threads);
      ASSERT_EQ(r.status, 0) << r.output;
      std::string bytes;
      for (const char* ext : {".inc", ".obj", ".ply", ".stl", ".glb"}) {
        if (std::filesystem::exists(name + ext)) bytes = ReadFile(name + ext);
      }
      ASSERT_FALSE(bytes.empty());
      // The name stands in the files (the union's #declare, glTF's scene).
      for (std::size_t p; (p = bytes.find(name)) != std::string::npos;) bytes.replace(p, 2, "t0");
      if (first.empty()) {
        first = bytes;
      } else {
        EXPECT_TRUE(bytes == first) << threads << " threads";
      }
    }
  }
}

// Where every point has a value, --holes changes no byte in any format.
TEST(Rims, HolesWithoutHolesWriteTheSameBytes) {
  for (const char* format : {"union", "mesh2", "obj", "ply", "stl", "gltf"}) {
    SCOPED_TRACE(format);
    TempDir dir;
    const std::string more = std::string("--quiet --decimals 6 --format ") + format;
    std::map<std::string, std::string> without;
    ASSERT_EQ(RunBatch("sin(x)*z", "-2", "-1", "2", "1", "13", "7", "a", more).status, 0);
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      without[entry.path().filename().string()] = ReadFile(entry.path());
      std::filesystem::remove(entry.path());
    }
    ASSERT_EQ(RunBatch("sin(x)*z", "-2", "-1", "2", "1", "13", "7", "a", more + " --holes").status,
              0);
    ASSERT_FALSE(without.empty());
    for (const auto& [file, bytes] : without) EXPECT_TRUE(ReadFile(file) == bytes) << file;
  }
}

// In the mesh2 (numbered points) no edge has more than two faces, and the
// edges of one face only lie on the rim or the grid's border: as many as the
// cut makes, far fewer than the shared ones.
TEST(Rims, TheWrittenMeshSharesItsEdges) {
  for (const char* formula : {kDome, "sqrt(x*z)", "ln(x+z)", "sqrt(x)"}) {
    SCOPED_TRACE(formula);
    TempDir dir;
    ASSERT_EQ(RunBatch(formula, "-1", "-1", "1", "1", "30", "30", "m",
                       "--holes --format mesh2 --decimals 12")
                  .status,
              0);
    const std::string text = ReadFile("m.inc");
    const auto faces = Mesh2Block(text, "face_indices");
    const auto vertices = Mesh2Block(text, "vertex_vectors");
    ASSERT_FALSE(faces.empty());
    std::map<std::pair<long, long>, int> uses;
    for (const auto& f : faces) {
      for (int i = 0; i < 3; ++i) {
        long a = std::lround(f[i]), b = std::lround(f[(i + 1) % 3]);
        ASSERT_LT(static_cast<std::size_t>(std::max(a, b)), vertices.size());
        ASSERT_NE(a, b);
        if (b < a) std::swap(a, b);
        ++uses[{a, b}];
      }
    }
    int once = 0, twice = 0;
    for (const auto& [edge, n] : uses) {
      EXPECT_LE(n, 2);
      (n == 1 ? once : twice) += 1;
    }
    EXPECT_LT(once, twice / 4) << once << " edges of one face, " << twice << " of two";
  }
}

// The dome as --pretty --holes writes it at 40 x 40, in both POV-Ray
// formats: every written point off the grid's samples (a rim point) lies
// within 1/1000 of a step of the unit circle, rounding and all (with the
// 4 decimals of the grid alone a rim point could be 0.0012 of a step off),
// and no triangle has two corners written alike or no area.
TEST(Rims, ThePrettyDomesWrittenRimLiesOnTheCircle) {
  const double step = 0.05;
  for (const char* format : {"mesh2", "union"}) {
    SCOPED_TRACE(format);
    TempDir dir;
    ASSERT_EQ(RunBatch(kDome, "-1", "-1", "1", "1", "40", "40", "d",
                       std::string("--pretty --holes --quiet --format ") + format)
                  .status,
              0);
    const std::string text = ReadFile("d.inc");
    std::vector<std::vector<std::vector<double>>> triangles;
    if (std::string(format) == "mesh2") {
      const auto vertices = Mesh2Block(text, "vertex_vectors");
      for (const auto& f : Mesh2Block(text, "face_indices")) {
        std::vector<std::vector<double>> t;
        for (double i : f) t.push_back(vertices.at(static_cast<std::size_t>(std::lround(i))));
        triangles.push_back(t);
      }
    } else {
      // Each corner line of a smooth triangle: the point, then its normal.
      std::vector<std::vector<double>> corners;
      for (std::size_t at = text.find("\t\t<"); at != std::string::npos;
           at = text.find("\t\t<", at + 1)) {
        corners.push_back(Triple(text.c_str() + at + 3));
        if (corners.size() == 3) triangles.push_back(corners), corners.clear();
      }
    }
    ASSERT_GT(triangles.size(), 5000u);
    int rim_points = 0;
    for (const auto& t : triangles) {
      const double ux = t[1][0] - t[0][0], uy = t[1][1] - t[0][1], uz = t[1][2] - t[0][2];
      const double vx = t[2][0] - t[0][0], vy = t[2][1] - t[0][1], vz = t[2][2] - t[0][2];
      const double area = std::hypot(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx) / 2;
      EXPECT_GT(area, 0) << t[0][0] << ", " << t[0][2];
      for (const auto& p : t) {
        const auto on_lattice = [&](double u) {
          return std::fabs(std::round(u / (step / 2)) * (step / 2) - u) < 1e-9;
        };
        if (on_lattice(p[0]) && on_lattice(p[2])) continue;
        ++rim_points;
        EXPECT_LE(std::fabs(std::hypot(p[0], p[2]) - 1), 0.001 * step) << p[0] << ", " << p[2];
      }
    }
    EXPECT_GT(rim_points, 400);
  }
}

double Highest(const std::string& inc, int axis, bool lowest) {
  double best = lowest ? 1e300 : -1e300;
  for (const auto& v : Mesh2Block(inc, "vertex_vectors")) {
    best = lowest ? std::fmin(best, v[axis]) : std::fmax(best, v[axis]);
  }
  return best;
}

TEST(Clip, TheHeightsStayWithinTheRangeAndReachIt) {
  struct Case {
    const char* formula;
    const char *low, *high, *clip;
    double clip_low, clip_high;
    bool reaches_low;
  };
  const Case cases[] = {
      {"1/(x*x+z*z+0.1)", "-2", "2", "0,3", 0, 3, false},
      {"1/x", "-2", "2", "-3,3", -3, 3, true},
      {"tan(x)", "-4", "4", "-3,3", -3, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    TempDir dir;
    const CommandResult r = RunBatch(c.formula, c.low, c.low, c.high, c.high, "40", "40", "c",
                                     std::string("--format mesh2 --decimals 10 --clip ") + c.clip);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(" cells cut, "), std::string::npos) << r.output;
    const std::string inc = ReadFile("c.inc");
    // The placeholders of points without value stand at height 0.
    EXPECT_LE(Highest(inc, 1, false), c.clip_high);
    EXPECT_GE(Highest(inc, 1, false), c.clip_high - 0.001);
    EXPECT_GE(Highest(inc, 1, true), c.clip_low);
    EXPECT_TRUE(!c.reaches_low || Highest(inc, 1, true) <= c.clip_low + 0.001);
  }
}

TEST(Clip, RefusesWhatItCannotUse) {
  struct Case {
    const char* options;
    const char* message;
  };
  const Case cases[] = {
      {"--clip 3,1", "--clip: LOW must lie below HIGH"},
      {"--clip 1,1", "--clip: LOW must lie below HIGH"},
      {"--clip 3", "--clip: give the height range as LOW,HIGH, for example -1,3"},
      {"--clip a,b", "--clip: give the height range as LOW,HIGH, for example -1,3"},
      {"--clip 1,1e99", "--clip: give the height range as LOW,HIGH, for example -1,3"},
      {"--clip 5,6", "--clip: every height of the grid lies outside the range"},
      {"--format stl --clip 0,1 --solid -1", "--solid: a clipped surface makes no solid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TempDir dir;
    const CommandResult r = RunBatch("x", "-2", "-2", "2", "2", "4", "4", "refused", c.options);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists("refused.inc"));
  }
}

// A binary PPM as POV-Ray writes it (+FP).
struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};
Image ReadPpm(const std::string& bytes) {
  Image image;
  std::istringstream in(bytes);
  std::string magic;
  int max = 0;
  in >> magic >> std::ws;
  while (in.peek() == '#') in.ignore(1 << 20, '\n');
  in >> image.width >> image.height >> max;
  in.get();
  image.rgb.resize(3 * static_cast<std::size_t>(image.width) * image.height);
  in.read(reinterpret_cast<char*>(image.rgb.data()),
          static_cast<std::streamsize>(image.rgb.size()));
  return image;
}

// The pixels that differ from the background (the corner's colour).
std::vector<bool> Silhouette(const Image& image) {
  std::vector<bool> surface;
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
    int diff = 0;
    for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(image.rgb[i + c] - image.rgb[c]));
    surface.push_back(diff > 12);
  }
  return surface;
}

// The dome at 40 x 40, and at 10 x 10 refined 3 levels (its rim cut at the
// finest cells, 80 x 80), against the dome at 400 x 400 in one scene (the
// 400's fitted one): the silhouettes differ in at most 0.5 % of the pixels
// at 640 x 480.
TEST(Rims, TheDomesSilhouetteIsThatOfAFinerGrid) {
  if (!HavePovray()) GTEST_SKIP() << "POV-Ray is not installed";
  TempDir dir;
  ASSERT_EQ(RunBatch(kDome, "-1", "-1", "1", "1", "400", "400", "fine", "--pretty --holes --quiet")
                .status,
            0);
  const auto render = [](const std::string& name) {
    const CommandResult r =
        RunCommand("povray +I" + name + ".pov +O" + name + ".ppm +FP +W640 +H480 +A -D -V");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Warning"), r.output.find("Warning Stream")) << r.output;
    return Silhouette(ReadPpm(ReadFile(name + ".ppm")));
  };
  const std::vector<bool> fine = render("fine");
  ASSERT_EQ(fine.size(), 640u * 480u);
  const struct {
    const char* steps;
    const char* more;
  } coarse_domes[] = {{"40", ""}, {"10", " --refine 3"}};
  for (const auto& c : coarse_domes) {
    SCOPED_TRACE(std::string(c.steps) + c.more);
    ASSERT_EQ(RunBatch(kDome, "-1", "-1", "1", "1", c.steps, c.steps, "coarse",
                       std::string("--pretty --holes --quiet") + c.more)
                  .status,
              0);
    std::string scene = ReadFile("fine.pov");
    for (std::size_t p; (p = scene.find("fine")) != std::string::npos;) {
      scene.replace(p, 4, "coarse");
    }
    { std::ofstream("coarse.pov", std::ios::binary) << scene; }
    const std::vector<bool> shape = render("coarse");
    ASSERT_EQ(shape.size(), fine.size());
    std::size_t differ = 0, covered = 0;
    for (std::size_t p = 0; p < fine.size(); ++p) {
      differ += fine[p] != shape[p];
      covered += fine[p];
    }
    EXPECT_GT(covered, fine.size() / 10);  // the dome is there
    EXPECT_LE(static_cast<double>(differ) / static_cast<double>(fine.size()), 0.005) << differ;
  }
}

}  // namespace
}  // namespace hillcast::testing
