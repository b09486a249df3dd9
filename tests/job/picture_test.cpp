// The picture options as POV-Ray sees them: --pretty scenes render without a
// warning and show a shaded surface, --decimals auto leaves no degenerate
// triangle and no banding, mesh2 draws what the union draws, --holes draws a
// dome, --render makes the picture or says why not.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "job/batch_tool.h"
#include "temp_dir.h"

extern char** environ;

namespace hillcast::testing {
namespace {

bool HavePovray() { return RunCommand("command -v povray").status == 0; }

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return &rgb[3 * (y * width + x)]; }
};

// A binary PPM with 8-bit samples, as POV-Ray writes it (+FP): "P6", comment
// lines, width, height, 255.
Image ReadPpm(const std::string& bytes) {
  Image image;
  std::istringstream in(bytes);
  std::string magic;
  int max = 0;
  in >> magic >> std::ws;
  while (in.peek() == '#') in.ignore(1 << 20, '\n');
  in >> image.width >> image.height >> max;
  in.get();
  if (magic != "P6" || max != 255) return {};
  image.rgb.resize(3 * static_cast<std::size_t>(image.width) * image.height);
  in.read(reinterpret_cast<char*>(image.rgb.data()),
          static_cast<std::streamsize>(image.rgb.size()));
  return image;
}

// POV-Ray's lines about the scene (its option list names a "Warning Stream").
std::vector<std::string> Complaints(const std::string& report) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    const bool warning = line.find("Warning") != std::string::npos &&
                         line.find("Warning Stream") == std::string::npos;
    if (warning || line.find("Possible") != std::string::npos ||
        line.find("Error") != std::string::npos || line.find("Degenerate") != std::string::npos) {
      lines.push_back(line);
    }
  }
  return lines;
}

// Renders NAME.pov into NAME.ppm; the status and POV-Ray's report.
CommandResult RenderPpm(const std::string& name, int width = 160, int height = 120) {
  return RunCommand("povray +I" + name + ".pov +O" + name + ".ppm +FP +W" + std::to_string(width) +
                    " +H" + std::to_string(height) + " +A -D -V");
}

struct Surface {
  double share = 0;  // of the pixels that are not background
  int tones = 0;     // distinct brightness levels among them
};

// The background is the colour of the top left corner, which no framed
// surface reaches.
Surface Measure(const Image& image) {
  const unsigned char* back = image.At(0, 0);
  std::set<int> tones;
  long covered = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const unsigned char* p = image.At(x, y);
      int diff = 0;
      for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(p[c] - back[c]));
      if (diff <= 12) continue;
      ++covered;
      tones.insert((p[0] * 3 + p[1] * 6 + p[2]) / 10);
    }
  }
  return {static_cast<double>(covered) / (image.width * image.height),
          static_cast<int>(tones.size())};
}

struct PictureCase {
  const char* name;
  const char* formula;
  const char* low;
  const char* high;
};

TEST(PrettyScene, RendersEachShapeWithoutAWarningAndShaded) {
  if (!HavePovray()) GTEST_SKIP() << "povray is not installed";
  const PictureCase cases[] = {
      {"bowl", "x*x+z*z", "-1", "1"},
      {"saddle", "x*x-z*z", "-2", "2"},
      {"ripple", "sin(sqrt(x*x+z*z))", "-8", "8"},
      {"bell", "E^(0-x*x-z*z)", "-2", "2"},
      {"tilt", "x+z", "-1", "1"},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const CommandResult batch =
        RunBatch(c.formula, c.low, c.low, c.high, c.high, "40", "40", c.name, "--pretty --quiet");
    ASSERT_EQ(batch.status, 0) << batch.output;
    const CommandResult render = RenderPpm(c.name);
    ASSERT_EQ(render.status, 0) << render.output;
    EXPECT_EQ(Complaints(render.output), std::vector<std::string>{});
    const Surface s = Measure(ReadPpm(ReadFile(std::string(c.name) + ".ppm")));
    EXPECT_GT(s.share, 0.15) << "the surface covers too little of the picture";
    EXPECT_GT(s.tones, 40) << "the surface is nearly one flat tone";
  }
}

// Where the surface shows in a picture of the fitted scene: its pixels are
// those that differ from the scene's sky (srgb <0.93, 0.94, 0.96>).
struct Framing {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;  // the silhouette's box
  long edge_pixels = 0;                                        // of the surface, on the border
  int tones = 0;
};

Framing MeasureFraming(const Image& image) {
  const int sky[3] = {237, 240, 245};
  Framing f;
  std::set<int> tones;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const unsigned char* p = image.At(x, y);
      int diff = 0;
      for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(p[c] - sky[c]));
      if (diff <= 12) continue;
      f.left = std::min(f.left, x), f.right = std::max(f.right, x);
      f.top = std::min(f.top, y), f.bottom = std::max(f.bottom, y);
      f.edge_pixels += x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1;
      tones.insert((p[0] * 3 + p[1] * 6 + p[2]) / 10);
    }
  }
  f.tones = static_cast<int>(tones.size());
  return f;
}

struct FramedCase {
  const char* name;
  const char* formula;
  const char* low;
  const char* high;
  const char* options;  // besides --pretty
};

// Each surface, whatever its size and heights, fills 90 to 96 % of the
// picture's binding side, touches no edge and shows its shape in tones, at
// 640 x 480 and at aspects the other way round.
TEST(PrettyScene, FramesEverySurfaceOnItsSilhouette) {
  if (!HavePovray()) GTEST_SKIP() << "povray is not installed";
  const FramedCase cases[] = {
      {"bowl", "x*x+z*z", "-1", "1", ""},
      {"saddle", "x*x-z*z", "-2", "2", ""},
      {"ripple", "sin(sqrt(x*x+z*z))", "-8", "8", ""},
      {"bump", "1/(1+(x*x+z*z))", "-2", "2", ""},
      {"tilt", "x+z", "-1", "1", ""},
      {"wavelets", "0.001*sin(10*x)", "-1", "1", ""},
      {"spike", "1/(x*x+z*z+0.1)", "-2", "2", ""},
      {"steep", "x*1000000", "0", "1", ""},
      {"clipped", "1/(x*x+z*z+0.1)", "-2", "2", "--clip 0,3"},
  };
  struct Size {
    int width, height;
  } sizes[] = {{640, 480}, {240, 480}};
  for (const FramedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const CommandResult batch = RunBatch(c.formula, c.low, c.low, c.high, c.high, "40", "40",
                                         c.name, std::string("--pretty --quiet ") + c.options);
    ASSERT_EQ(batch.status, 0) << batch.output;
    for (const Size& size : sizes) {
      SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
      const CommandResult render = RenderPpm(c.name, size.width, size.height);
      ASSERT_EQ(render.status, 0) << render.output;
      EXPECT_EQ(Complaints(render.output), std::vector<std::string>{});
      const Image image = ReadPpm(ReadFile(std::string(c.name) + ".ppm"));
      ASSERT_EQ(image.width, size.width);
      const Framing f = MeasureFraming(image);
      const double across = (f.right - f.left + 1.0) / image.width;
      const double up = (f.bottom - f.top + 1.0) / image.height;
      EXPECT_GE(std::max(across, up), 0.90) << across << " x " << up;
      EXPECT_LE(std::max(across, up), 0.96) << across << " x " << up;
      EXPECT_EQ(f.edge_pixels, 0);
      EXPECT_GT(f.tones, 40) << "the surface is nearly one flat tone";
    }
  }
}

// POV-Ray intersects a mesh2 in the mesh's own units and silently misses
// what lies nearer than 1e-6 or farther than 1e7 from the camera there, and
// rays that graze a triangle's plane: --pretty's mesh2 of a surface far
// smaller or larger than that rendered an empty picture with status 0. Each
// fitted mesh2 either shows its surface in POV-Ray or comes with the note
// that it will not, and then the union of the same grid shows it.
TEST(PrettyScene, AMesh2PovRayMissesIsToldAndTheUnionShowsIt) {
  if (!HavePovray()) GTEST_SKIP() << "povray is not installed";
  const struct {
    const char* name;
    const char* formula;
    const char* low;
    const char* high;
    const char* options;  // besides --pretty
    bool told;
  } cases[] = {
      {"million", "x/10+z/10", "0", "1000000", "", false},
      {"huge", "x/10+z/10", "0", "10000000", "", true},
      {"tower", "x*1000000", "0", "1", "", false},
      {"higher", "x*10000000", "0", "1", "", true},
      {"micro", "x+z", "0", "0.000001", "", false},
      {"nano", "x+z", "0", "0.0000001", "", true},
      // Stretched 2.5e11 times by the rule, no ray would meet its plane:
      // the mesh2's factor stops at 1e8.
      {"flat", "0.000000000001*sin(10*x)", "-1", "1", "", false},
      {"asked", "x*z", "-1", "1", "--height-scale 0.0000000001", true},
      // A height field is drawn at any size, when its scale is written so
      // that it keeps its value (at 9 places 1e-30 was 0) and the scene
      // frames it on the values in full.
      {"field", "x+z", "1e-30", "2e-30", "--format heightfield", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const CommandResult batch = RunBatch(c.formula, c.low, c.low, c.high, c.high, "12", "12",
                                         c.name, std::string("--pretty --quiet ") + c.options);
    ASSERT_EQ(batch.status, 0) << batch.output;
    const bool told = batch.output.find("note: POV-Ray draws no ") != std::string::npos;
    EXPECT_EQ(told, c.told) << batch.output;
    if (told) {
      const CommandResult union_batch =
          RunBatch(c.formula, c.low, c.low, c.high, c.high, "12", "12", c.name,
                   std::string("--pretty --quiet --format union ") + c.options);
      ASSERT_EQ(union_batch.status, 0) << union_batch.output;
      EXPECT_EQ(union_batch.output, "");
    }
    const CommandResult render = RenderPpm(c.name, 160, 120);
    ASSERT_EQ(render.status, 0) << render.output;
    const Framing f = MeasureFraming(ReadPpm(ReadFile(std::string(c.name) + ".ppm")));
    const double across = (f.right - f.left + 1.0) / 160, up = (f.bottom - f.top + 1.0) / 120;
    EXPECT_GE(std::max(across, up), 0.85) << across << " x " << up;
    EXPECT_EQ(f.edge_pixels, 0);
  }
}

// The entries of one block of a mesh2 file, one a line.
std::vector<std::string> Block(const std::string& text, const std::string& name) {
  std::vector<std::string> entries;
  std::size_t pos = text.find("\t" + name + "\r\n\t{\r\n");
  if (pos == std::string::npos) return entries;
  pos = text.find("\r\n", text.find("\t\t", pos)) + 2;  // past the count
  for (;;) {
    const std::size_t end = text.find("\r\n", pos);
    const std::string line = text.substr(pos, end - pos);
    if (line == "\t}") break;
    entries.push_back(line.substr(2, line.size() - 3));  // no tabs, no comma
    pos = end + 2;
  }
  return entries;
}

std::vector<long> Indices(const std::string& face) {
  std::vector<long> v;
  for (std::size_t i = 1; i < face.size();) {
    char* end = nullptr;
    v.push_back(std::strtol(face.c_str() + i, &end, 10));
    i = static_cast<std::size_t>(end - face.c_str()) + 2;
  }
  return v;
}

TEST(AutoDecimals, LeavesNoTriangleDegenerate) {
  struct Case {
    const char* steps;
  } cases[] = {{"150"}, {"400"}};  // 6.5 % and 63 % of the triangles at 2 decimals
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    TempDir dir;
    const CommandResult r = RunBatch("2*sin(x)+z^2", "-1", "-1", "1", "1", c.steps, c.steps, "hill",
                                     "--pretty --quiet");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string text = ReadFile("hill.inc");
    const std::vector<std::string> vertices = Block(text, "vertex_vectors");
    const std::vector<std::string> faces = Block(text, "face_indices");
    const long n = std::atol(c.steps);
    ASSERT_EQ(vertices.size(), static_cast<std::size_t>((n + 1) * (n + 1) + n * n));
    ASSERT_EQ(faces.size(), static_cast<std::size_t>(4 * n * n));
    long degenerate = 0;
    for (const std::string& f : faces) {
      const std::vector<long> i = Indices(f);
      ASSERT_EQ(i.size(), 3u) << f;
      degenerate += vertices[i[0]] == vertices[i[1]] || vertices[i[1]] == vertices[i[2]] ||
                    vertices[i[0]] == vertices[i[2]];
    }
    EXPECT_EQ(degenerate, 0);
  }
}

TEST(AutoDecimals, PovRayDropsNoTriangleOfTheUnion) {
  if (!HavePovray()) GTEST_SKIP() << "povray is not installed";
  TempDir dir;
  const CommandResult r = RunBatch("2*sin(x)+z^2", "-1", "-1", "1", "1", "150", "150", "hill",
                                   "--normals unit --decimals auto --quiet");
  ASSERT_EQ(r.status, 0) << r.output;
  const CommandResult render = RenderPpm("hill", 80, 60);
  ASSERT_EQ(render.status, 0) << render.output;
  EXPECT_EQ(render.output.find("Degenerate"), std::string::npos);
}

std::vector<double> Triple(const std::string& entry) {
  std::vector<double> v;
  for (std::size_t i = 1; i < entry.size();) {
    char* end = nullptr;
    v.push_back(std::strtod(entry.c_str() + i, &end));
    i = static_cast<std::size_t>(end - entry.c_str()) + 2;
  }
  return v;
}

// --decimals auto resolves the heights: one unit of the last place is at
// most 1/2000 of the range of the heights written.
TEST(AutoDecimals, ResolveTheHeightsOfASmallSurface) {
  TempDir dir;
  struct Case {
    const char* formula;
    const char* steps;
    const char* options;  // besides --pretty
  } cases[] = {
      {"0.001*sin(10*x)", "40", ""},
      {"0.00001*x*z", "7", ""},
      {"x*1000000", "40", ""},
      // The range drawn is the clip's: a probe of the formula's own heights
      // (-1 to 1, 10) chose 4 decimals, 100 and 400 levels. As a union, which
      // has no placeholders for the points left out.
      {"x", "40", "--clip 0,0.01 --format union"},
      {"1/(x*x+z*z+0.1)", "40", "--clip 1,1.05 --refine 1 --format union"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + " " + c.options);
    ASSERT_EQ(RunBatch(c.formula, "-1", "-1", "1", "1", c.steps, c.steps, "small",
                       std::string("--pretty --quiet ") + c.options)
                  .status,
              0);
    const std::string text = ReadFile("small.inc");
    std::vector<std::string> vertices = Block(text, "vertex_vectors");
    // A union's corners: the first of each line of a smooth triangle.
    const bool union_file = vertices.empty();
    for (std::size_t at = text.find("\t\t<"); union_file && at != std::string::npos;
         at = text.find("\t\t<", at + 1)) {
      const std::size_t end = text.find(">, <", at);
      vertices.push_back(text.substr(at + 2, end - at - 1));
    }
    ASSERT_FALSE(vertices.empty());
    double low = 1e300, high = -1e300;
    for (const std::string& v : vertices) {
      const double y = Triple(v)[1];
      low = std::min(low, y), high = std::max(high, y);
    }
    const std::string first = vertices.front();
    const std::size_t point = first.find('.'), comma = first.find(',');
    const int decimals = static_cast<int>(comma - point - 1);
    EXPECT_LE(std::pow(10.0, -decimals), (high - low) / 2000) << decimals << " decimals";
  }
}

double DegreesBetween(const std::vector<double>& a, const std::vector<double>& b) {
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  return std::acos(std::min(1.0, dot / (la * lb))) * 180 / M_PI;
}

// Banding comes from normals turned by their rounding: against the same
// normals with 18 decimals, no normal turns by more than 0.1 degree.
TEST(AutoDecimals, KeepsEveryNormalWithinATenthOfADegree) {
  const PictureCase cases[] = {{"hill", "2*sin(x)+z^2", "-1", "1"},
                               {"wave", "sin(x)*cos(z)", "-4", "4"}};
  const char* steps[] = {"60", "200"};
  for (int k = 0; k < 2; ++k) {
    for (const char* normals : {"unit", "computed"}) {
      const PictureCase& c = cases[k];
      SCOPED_TRACE(std::string(c.name) + " " + normals);
      TempDir dir;
      const std::string common = std::string("--format mesh2 --quiet --normals ") + normals;
      ASSERT_EQ(RunBatch(c.formula, c.low, c.low, c.high, c.high, steps[k], steps[k], "a",
                         common + " --decimals auto")
                    .status,
                0);
      ASSERT_EQ(RunBatch(c.formula, c.low, c.low, c.high, c.high, steps[k], steps[k], "b",
                         common + " --decimals 18")
                    .status,
                0);
      const auto written = Block(ReadFile("a.inc"), "normal_vectors");
      const auto exact = Block(ReadFile("b.inc"), "normal_vectors");
      ASSERT_EQ(written.size(), exact.size());
      double worst = 0;
      for (std::size_t i = 0; i < written.size(); ++i) {
        worst = std::max(worst, DegreesBetween(Triple(written[i]), Triple(exact[i])));
      }
      EXPECT_LT(worst, 0.1);
    }
  }
}

TEST(Mesh2, DrawsWhatTheUnionDraws) {
  if (!HavePovray()) GTEST_SKIP() << "povray is not installed";
  TempDir dir;
  for (const char* format : {"union", "mesh2"}) {
    const std::string name = std::string("as") + format;
    ASSERT_EQ(RunBatch("2*sin(x)+z^2", "-1", "-1", "1", "1", "60", "60", name,
                       std::string("--pretty --quiet --format ") + format)
                  .status,
              0);
    const CommandResult render = RenderPpm(name, 320, 240);
    ASSERT_EQ(render.status, 0) << render.output;
  }
  const Image a = ReadPpm(ReadFile("asunion.ppm")), b = ReadPpm(ReadFile("asmesh2.ppm"));
  ASSERT_EQ(a.rgb.size(), b.rgb.size());
  long differ = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      int diff = 0;
      for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(a.At(x, y)[c] - b.At(x, y)[c]));
      differ += diff > 2;
    }
  }
  EXPECT_LE(static_cast<double>(differ) / (a.width * a.height), 0.005) << differ << " pixels";
}

// The number before " cells left out" in the summary line, or -1.
long LeftOut(const std::string& output) {
  const std::size_t end = output.find(" cells left out");
  if (end == std::string::npos) return -1;
  return std::atol(output.c_str() + output.rfind(", ", end) + 2);
}

// The hemisphere: the formula's minus binds tighter than its plus, so
// 1-x*x-z*z would be 1-(x*x-z*z).
TEST(Holes, LeaveOutTheCellsWithoutValueAndDrawADome) {
  TempDir dir;
  const char* dome = "sqrt(1-(x*x+z*z))";
  const CommandResult stop = RunBatch(dome, "-1", "-1", "1", "1", "40", "40", "dome");
  EXPECT_EQ(stop.status, 207) << stop.output;
  for (const char* format : {"union", "mesh2"}) {
    SCOPED_TRACE(format);
    const CommandResult r = RunBatch(dome, "-1", "-1", "1", "1", "40", "40", "dome",
                                     std::string("--pretty --holes --format ") + format);
    ASSERT_EQ(r.status, 0) << r.output;
    // Left out: the cells wholly outside the circle; those it crosses are cut.
    EXPECT_EQ(LeftOut(r.output), 276) << r.output;
    if (!HavePovray()) continue;
    const CommandResult render = RenderPpm("dome");
    ASSERT_EQ(render.status, 0) << render.output;
    EXPECT_EQ(Complaints(render.output), std::vector<std::string>{});
    const Surface s = Measure(ReadPpm(ReadFile("dome.ppm")));
    EXPECT_GT(s.share, 0.15);
    EXPECT_GT(s.tones, 40);
  }
  // Written 1-x*x-z*z, the formula reads 1-(x*x-z*z): it has a value on the
  // whole grid, and only the normals at x = -1 and x = 1 reach outside,
  // where one-sided differences stand in: nothing is left out.
  const CommandResult literal =
      RunBatch("sqrt(1-x*x-z*z)", "-1", "-1", "1", "1", "40", "40", "saddle", "--holes");
  EXPECT_EQ(literal.status, 0) << literal.output;
  EXPECT_EQ(LeftOut(literal.output), 0) << literal.output;
  // Nothing left at all: as without --holes.
  const CommandResult none =
      RunBatch("ln(0-1)+x", "-1", "-1", "1", "1", "4", "4", "none", "--holes");
  EXPECT_EQ(none.status, 207) << none.output;
  EXPECT_NE(none.output.find("has no value at x = -1.00, z = -1.00"), std::string::npos)
      << none.output;
}

// The bands of columns meet in the vertex order and the face indices of the
// mesh2, and in the place holders of the holes: the bytes stay those of one
// thread.
TEST(Mesh2, FilesDoNotDependOnTheThreadCount) {
  TempDir dir;
  for (const char* threads : {"1", "3", "7"}) {
    ASSERT_EQ(
        RunBatch("sqrt(1-(x*x+z*z))", "-1", "-1", "1", "1", "23", "17", std::string("t") + threads,
                 std::string("--pretty --holes --quiet --threads ") + threads)
            .status,
        0);
  }
  for (const char* threads : {"3", "7"}) {
    for (const char* ext : {".inc", ".pov"}) {
      std::string one = ReadFile(std::string("t1") + ext);
      std::string more = ReadFile(std::string("t") + threads + ext);
      for (std::size_t p; (p = more.find(std::string("t") + threads)) != std::string::npos;) {
        more.replace(p, 2, "t1");
      }
      EXPECT_EQ(one, more) << threads << " threads, " << ext;
    }
  }
}

// POV-Ray refuses a mesh2 without vertices: no cells, the empty union.
TEST(Mesh2, AGridWithoutCellsIsTheEmptyUnion) {
  TempDir dir;
  ASSERT_EQ(
      RunBatch("x+z", "-1", "1", "1", "1", "4", "4", "empty", "--format mesh2 --quiet").status, 0);
  ASSERT_EQ(RunBatch("x+z", "-1", "1", "1", "1", "4", "4", "plain", "--quiet").status, 0);
  std::string plain = ReadFile("plain.inc");
  plain.replace(plain.find("plain="), 5, "empty");
  EXPECT_EQ(ReadFile("empty.inc"), plain);
}

// The normals and faces wait in nameless spill files: a full disk there is
// run-time error 101 as anywhere, and leaves no name behind.
TEST(Mesh2, ASpillFileThatCannotGrowIsRunTimeError101) {
  if (RunCommand("command -v prlimit").status != 0) GTEST_SKIP() << "prlimit is missing";
  TempDir dir;
  const CommandResult r =
      RunCommand("prlimit --fsize=2000000 " + BuildDir() +
                 "/hillcast-batch --formula x*z --x1 -1 "
                 "--z1 -1 --x2 1 --z2 1 --xsteps 300 --zsteps 300 --name full --format mesh2 "
                 "--no-space-check");
  EXPECT_EQ(r.status, 101) << r.output;
  EXPECT_NE(r.output.find("Runtime error 101 at "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("the temporary file of the faces"), std::string::npos) << r.output;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name.rfind("full.", 0) == 0) << name;
  }
}

TEST(Render, WritesThePictureOrSaysWhyNot) {
  TempDir dir;
  const std::string fields = "--formula x*z --x1 -1 --z1 -1 --x2 1 --z2 1 --xsteps 8 --zsteps 8 "
                             "--name shot --pretty --render 64x48";
  if (HavePovray()) {
    const CommandResult r = RunCommand(BuildDir() + "/hillcast-batch " + fields);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("shot.png: 64 x 48 pixels, rendered by POV-Ray in "), std::string::npos)
        << r.output;
    EXPECT_EQ(ReadFile("shot.png").substr(1, 3), "PNG");
  }
  std::filesystem::remove("shot.pov");
  const CommandResult missing =
      RunCommand("PATH=/nonexistent " + BuildDir() + "/hillcast-batch " + fields);
  EXPECT_EQ(missing.status, 6) << missing.output;
  EXPECT_NE(missing.output.find("POV-Ray was not found"), std::string::npos) << missing.output;
  EXPECT_TRUE(std::filesystem::exists("shot.pov"));
  EXPECT_TRUE(std::filesystem::exists("shot.inc"));

  std::filesystem::create_directory("bin");
  std::ofstream("bin/povray") << "#!/bin/sh\necho 'Parse Error: something is wrong' >&2\nexit 1\n";
  std::filesystem::permissions("bin/povray", std::filesystem::perms::owner_all);
  const CommandResult failed =
      RunCommand("PATH=$PWD/bin:$PATH " + BuildDir() + "/hillcast-batch " + fields);
  EXPECT_EQ(failed.status, 7) << failed.output;
  EXPECT_NE(failed.output.find("Parse Error: something is wrong"), std::string::npos)
      << failed.output;
  EXPECT_NE(failed.output.find("POV-Ray ended with status 1"), std::string::npos) << failed.output;
}

// A break while POV-Ray renders ends POV-Ray and the tool at once, as the
// signal would; the files are in place by then.
TEST(Render, ABreakEndsPovRayAndTheToolAtOnce) {
  TempDir dir;
  std::filesystem::create_directory("bin");
  // Silent and slow: the tool must not wait for a line from it.
  std::ofstream("bin/povray") << "#!/bin/sh\necho $$ > povray.pid\nexec sleep 30\n";
  std::filesystem::permissions("bin/povray", std::filesystem::perms::owner_all);
  const std::string command = "PATH=$PWD/bin:$PATH exec " + BuildDir() +
                              "/hillcast-batch --formula x*z --x1 -1 --z1 -1 --x2 1 --z2 1 "
                              "--xsteps 4 --zsteps 4 --name shot --quiet --render 64x48";
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  for (int i = 0; i < 100 && !std::filesystem::exists("povray.pid"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto sent = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  int raw = 0;
  waitpid(pid, &raw, 0);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - sent);
  ASSERT_TRUE(WIFSIGNALED(raw)) << "ended with status " << WEXITSTATUS(raw);
  EXPECT_EQ(WTERMSIG(raw), SIGTERM);
  EXPECT_LT(took.count(), 1000) << took.count() << " ms";  // room for a loaded machine
  const pid_t povray = std::atoi(ReadFile("povray.pid").c_str());
  EXPECT_NE(kill(povray, 0), 0) << "POV-Ray still runs";
  EXPECT_TRUE(std::filesystem::exists("shot.pov"));
  EXPECT_TRUE(std::filesystem::exists("shot.inc"));
}

}  // namespace
}  // namespace hillcast::testing
