// The exchange formats (--format obj, ply, stl, gltf) as a user moving the
// surface to other programs meets them: one file each, read by real readers
// (assimp, the glTF validator) with the counts the summary gives, and the
// same geometry as mesh2's, point for point.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "job/batch_tool.h"
#include "job/exchange_files.h"
#include "temp_dir.h"

namespace hillcast::testing {
namespace {

namespace fs = std::filesystem;

using Format = ExchangeFormat;
const auto& kFormats = kExchangeFormats;

struct Grid {
  const char* what;
  const char* formula;
  const char *x1, *z1, *x2, *z2, *xsteps, *zsteps;
  const char* more;
};

const Grid kGrids[] = {
    {"a plain grid", "sin(x)*z", "-3", "-2", "3", "2", "7", "5", ""},
    {"a single cell", "x*z", "-1", "-1", "1", "1", "1", "1", ""},
    {"holes: three of four columns left out", "ln(x)", "-1", "-1", "1", "1", "4", "4", "--holes"},
    {"holes inside: a disc", "sqrt(1-(x*x+z*z))", "-1", "-1", "1", "1", "9", "9", "--holes"},
    {"z1 = z2: no cell", "x*z", "-1", "1", "1", "1", "4", "4", ""},
};

// The output from the summary on: the notes that may stand before it (a
// grid without cells has one) are not looked at here.
CommandResult RunGrid(const Grid& g, const std::string& name, const std::string& more) {
  CommandResult r = RunBatch(g.formula, g.x1, g.z1, g.x2, g.z2, g.xsteps, g.zsteps, name,
                             std::string(g.more) + " " + more);
  while (r.output.rfind("note: ", 0) == 0) r.output.erase(0, r.output.find('\n') + 1);
  return r;
}

std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  return names;
}

// Each format writes NAME.EXT alone, and the summary names it with the
// counts of what it holds.
TEST(ExchangeFormats, EachWritesItsFileAloneAndTheSummaryCountsIt) {
  for (const Format& f : kFormats) {
    for (const Grid& g : kGrids) {
      SCOPED_TRACE(std::string(f.word) + ", " + g.what);
      TempDir dir;
      const CommandResult r = RunGrid(g, "surf", std::string("--format ") + f.word);
      ASSERT_EQ(r.status, 0) << r.output;
      const std::string file = std::string("surf") + f.extension;
      EXPECT_EQ(Entries(), std::vector<std::string>{file});
      EXPECT_EQ(r.output.rfind(file + ": ", 0), 0u) << r.output;
      const Counts c = SummaryCounts(r.output);
      const MeshFile m = f.read(ReadFile(file));
      ASSERT_EQ(m.problem, "");
      // Four a cell, where no cell is cut along a rim.
      if (*g.more == '\0') {
        EXPECT_EQ(c.triangles, 4 * c.cells);
      }
      EXPECT_EQ(m.triangles.size(), c.triangles);
      EXPECT_EQ(f.shares_points ? m.vertices.size() : 3 * m.triangles.size(), c.vertices);
      EXPECT_EQ(m.normals.size(), f.shares_points ? m.vertices.size() : m.triangles.size());
    }
  }
}

// Point for point what mesh2 writes for the same grid: the positions (to a
// float's precision in the binary formats, as text in OBJ), and the
// triangles with the winding reversed (counter-clockwise from above).
TEST(ExchangeFormats, TheGeometryIsMesh2s) {
  for (const Grid& g : kGrids) {
    SCOPED_TRACE(g.what);
    TempDir dir;
    ASSERT_EQ(RunGrid(g, "m", "--format mesh2 --decimals 18 --quiet").status, 0);
    const MeshFile mesh2 = ReadMesh2(ReadFile("m.inc"));
    for (const Format& f : kFormats) {
      SCOPED_TRACE(f.word);
      ASSERT_EQ(RunGrid(g, f.word, std::string("--decimals 18 --quiet --format ") + f.word).status,
                0);
      const MeshFile m = f.read(ReadFile(std::string(f.word) + f.extension));
      ASSERT_EQ(m.problem, "");
      const auto same = [&](const FilePoint& ours, const FilePoint& theirs) {
        return SamePoint(f, ours, theirs);
      };
      if (f.shares_points) {
        ASSERT_EQ(m.vertices.size(), mesh2.vertices.size());
        for (std::size_t i = 0; i < m.vertices.size(); ++i) {
          // mesh2 numbers the rim points of cut cells after the grid's, these
          // formats as they come: the same point, found by its place.
          std::size_t j = i;
          if (!same(m.vertices[i], mesh2.vertices[j])) {
            for (j = 0; j < mesh2.vertices.size() && !same(m.vertices[i], mesh2.vertices[j]);) ++j;
          }
          ASSERT_LT(j, mesh2.vertices.size()) << "vertex " << i;
          // The normals point up, the sampled ones down: the same direction reversed.
          const FilePoint& n = m.normals[i];
          const FilePoint& s = mesh2.normals[j];
          const double dot = -(n.x * s.x + n.y * s.y + n.z * s.z);
          const double lengths = std::hypot(n.x, n.y, n.z) * std::hypot(s.x, s.y, s.z);
          EXPECT_NEAR(dot / lengths, 1.0, 1e-6) << "normal " << i;
        }
      }
      ExpectMesh2sTrianglesReversed(f, m, mesh2);
    }
  }
}

// The workers put a whole grid's cells together (STL's facets, OBJ's lines,
// PLY's vertices), the writer those with holes or walls: either way a file
// holds the same bytes however many workers sampled it, one a column or
// several columns each.
TEST(ExchangeFormats, TheBytesAreTheSameForEveryThreadCount) {
  struct Case {
    const char* what;
    const char* formula;
    const char* more;
  };
  const Case cases[] = {
      {"whole", "sin(x)*cos(z)", ""},
      {"holes", "sqrt(1-(x*x+z*z))", "--holes"},
      {"a solid", "sin(x)*cos(z)", "--solid -2"},
  };
  for (const Format& f : kFormats) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(f.word) + ", " + c.what);
      TempDir dir;
      std::string first;
      for (const char* threads : {"1", "2", "5", "23"}) {
        const CommandResult r =
            RunBatch(c.formula, "-1.1", "-1", "1", "1.2", "23", "17", "cut",
                     std::string(c.more) + " --quiet --threads " + threads + " --format " + f.word);
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string bytes = ReadFile(std::string("cut") + f.extension);
        if (first.empty()) first = bytes;
        EXPECT_TRUE(bytes == first) << threads << " threads";
      }
    }
  }
}

// assimp, a reader many programs are built on, finds the faces and vertices
// the summary counts: shared points in PLY and glTF, three per face in OBJ
// and STL as assimp keeps them (-r: as read, no steps after). A file without
// faces (z1 = z2) it reads in glTF and refuses as empty in the others
// ("there are no facets", "too small").
TEST(ExchangeFormats, AssimpReadsTheCountsOfTheSummary) {
  if (!HaveCommand("assimp")) GTEST_SKIP() << "assimp (Debian assimp-utils) is not installed";
  for (const Format& f : kFormats) {
    for (const Grid& g : kGrids) {
      SCOPED_TRACE(std::string(f.word) + ", " + g.what);
      TempDir dir;
      const CommandResult r = RunGrid(g, "surf", std::string("--format ") + f.word);
      ASSERT_EQ(r.status, 0) << r.output;
      const Counts c = SummaryCounts(r.output);
      const CommandResult all = RunCommand(std::string("assimp info surf") + f.extension + " -r");
      std::string info;  // the two lines of the counts
      for (const char* key : {"\nVertices:", "\nFaces:"}) {
        const std::size_t at = all.output.find(key);
        if (at != std::string::npos)
          info += all.output.substr(at + 1, all.output.find('\n', at + 1) - at);
      }
      if (c.triangles == 0 && std::string(f.word) != "gltf") {
        EXPECT_NE(all.output.find("Unable to load"), std::string::npos) << all.output;
        continue;
      }
      const unsigned long vertices = std::string(f.word) == "ply" || std::string(f.word) == "gltf"
                                         ? c.vertices
                                         : 3 * c.triangles;
      char expected[160];
      std::snprintf(expected, sizeof expected, "Vertices:           %lu\nFaces:              %lu\n",
                    vertices, c.triangles);
      EXPECT_EQ(info, expected) << all.output;
    }
  }
}

// The Khronos validator finds no error and no warning in any grid's .glb.
TEST(ExchangeFormats, TheGltfValidatorFindsNothing) {
  const std::string validator = GltfValidator();
  if (validator.empty()) {
    GTEST_SKIP() << "node or the npm gltf-validator under the build folder is missing "
                    "(scripts/ensure-deps.sh installs both)";
  }
  TempDir dir;
  std::string files;
  int n = 0;
  for (const Grid& g : kGrids) {
    const std::string name = "g" + std::to_string(n++);
    ASSERT_EQ(RunGrid(g, name, "--format gltf --quiet").status, 0);
    files += " " + name + ".glb";
  }
  ASSERT_EQ(
      RunGrid(kGrids[0], "unit", "--format gltf --normals unit --decimals auto --quiet").status, 0);
  files += " unit.glb";
  const CommandResult r = ValidateGltf(validator, files);
  ASSERT_EQ(r.status, 0) << r.output;
  for (int i = 0; i < n; ++i) {
    EXPECT_NE(r.output.find("g" + std::to_string(i) + ".glb errors=0 warnings=0\n"),
              std::string::npos)
        << kGrids[i].what << "\n"
        << r.output;
  }
  EXPECT_NE(r.output.find("unit.glb errors=0 warnings=0\n"), std::string::npos) << r.output;
}

// OBJ is text in the tool's numbers: --decimals applies, --normals too.
TEST(ExchangeFormats, ObjTakesTheDecimalsAndTheNormals) {
  TempDir dir;
  ASSERT_EQ(
      RunBatch("x*z", "-1", "-1", "1", "1", "1", "1", "d", "--format obj --decimals 4 --quiet")
          .status,
      0);
  const std::string obj = ReadFile("d.obj");
  EXPECT_EQ(obj.substr(0, obj.find("\nf ")),
            "# formula: x*z\n"
            "v -1.0000 1.0000 -1.0000\nvn 16.0000 16.0000 16.0000\n"
            "v 1.0000 -1.0000 -1.0000\nvn 16.0000 16.0000 -16.0000\n"
            "v -1.0000 -1.0000 1.0000\nvn -16.0000 16.0000 16.0000\n"
            "v 1.0000 1.0000 1.0000\nvn -16.0000 16.0000 -16.0000\n"
            "v 0.0000 0.0000 0.0000\nvn 0.0000 16.0000 0.0000");
  ASSERT_EQ(
      RunBatch("x*z", "-1", "-1", "1", "1", "1", "1", "un", "--format obj --normals unit --quiet")
          .status,
      0);
  EXPECT_NE(ReadFile("un.obj").find("\nvn 0.58 0.58 0.58\n"), std::string::npos);
}

// --solid: the surface closed down to the base plane. admesh, a checker of
// printable meshes, finds every edge shared by exactly two facets (no
// disconnected facet), no degenerate facet, every facet turned the same way
// and its normal right, and the volume under the surface (the exact
// integral) within 0.1 %; the other formats hold the same triangles and
// their readers the counts of the summary.
struct SolidCase {
  const char* formula;
  const char *x1, *z1, *x2, *z2, *steps, *base;
  double volume;  // of the region between the plane y = base and the surface
};

const SolidCase kSolids[] = {
    {"x*x+z*z+1", "-1", "-1", "1", "1", "40", "0", 4.0 / 3 + 4.0 / 3 + 4},
    {"sin(x)*cos(z)+2", "-1", "-2", "1", "2", "30", "-1", 3 * 8.0},
    {"x+z", "0", "0", "3", "1", "7", "-0.5", 0.5 * 9 * 1 + 0.5 * 3 * 1 + 0.5 * 3},
};

TEST(ExchangeFormats, ASolidIsWatertightAndHoldsTheVolumeUnderTheSurface) {
  const bool admesh = HaveCommand("admesh"), assimp = HaveCommand("assimp");
  for (const SolidCase& s : kSolids) {
    SCOPED_TRACE(s.formula);
    TempDir dir;
    const std::string solid = std::string("--solid ") + s.base;
    const auto run = [&](const char* format) {
      return RunBatch(s.formula, s.x1, s.z1, s.x2, s.z2, s.steps, s.steps, "closed",
                      solid + " --decimals 9 --format " + format);
    };
    const CommandResult stl = run("stl");
    ASSERT_EQ(stl.status, 0) << stl.output;
    const Counts c = SummaryCounts(stl.output);
    const unsigned long ring = 4 * std::stoul(s.steps);
    EXPECT_EQ(c.triangles, 4 * c.cells + 3 * ring);  // two per wall segment, one of the bottom
    const MeshFile reference = ReadStl(ReadFile("closed.stl"));
    ASSERT_EQ(reference.triangles.size(), c.triangles);
    if (admesh) {
      ASSERT_NO_FATAL_FAILURE(ExpectAdmeshFindsOneClosedPart("closed.stl", s.volume));
    }
    for (const Format& f : kFormats) {
      if (std::string(f.word) == "stl") continue;
      SCOPED_TRACE(f.word);
      const CommandResult r = run(f.word);
      ASSERT_EQ(r.status, 0) << r.output;
      const MeshFile m = f.read(ReadFile(std::string("closed") + f.extension));
      ASSERT_EQ(m.problem, "");
      ASSERT_EQ(m.triangles.size(), reference.triangles.size());
      for (std::size_t i = 0; i < m.triangles.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
          const FilePoint& p = m.triangles[i][static_cast<std::size_t>(k)];
          const FilePoint& q = reference.triangles[i][static_cast<std::size_t>(k)];
          ASSERT_NEAR(p.x, q.x, 1e-6 * (1 + std::fabs(q.x))) << "triangle " << i;
          ASSERT_NEAR(p.y, q.y, 1e-6 * (1 + std::fabs(q.y))) << "triangle " << i;
          ASSERT_NEAR(p.z, q.z, 1e-6 * (1 + std::fabs(q.z))) << "triangle " << i;
        }
      }
      EXPECT_EQ(SummaryCounts(r.output).vertices, m.vertices.size());
      if (assimp) {
        const CommandResult info =
            RunCommand(std::string("assimp info closed") + f.extension + " -r");
        EXPECT_NE(info.output.find("\nFaces:              " + std::to_string(c.triangles) + "\n"),
                  std::string::npos)
            << info.output;
      }
    }
  }
}

TEST(ExchangeFormats, RefusesASolidThatCannotBe) {
  struct Case {
    const char *formula, *options, *message;
  } cases[] = {
      {"x*z", "--format stl --solid -0.5",
       "--solid: the base must lie below the lowest height of the surface, -1.00"},
      {"x*z", "--format obj --solid -1", "lowest height of the surface, -1.00"},
      // Below it, but written as the same number: two decimals, or the
      // nearest float; the walls would have no height.
      {"x*z", "--format obj --solid -1.001",
       "--solid: the base must lie below the lowest height of the surface, -1.00, also as the "
       "file writes them: it writes both as one number; give a lower base"},
      {"x*z", "--format stl --solid -1.00000001", "also as the file writes them"},
      {"x*z", "--format gltf --solid -1.00000001 --refine 2", "also as the file writes them"},
      {"ln(x)", "--format ply --solid -9 --holes",
       "--solid: a surface with holes makes no solid; leave out --holes"},
      {"x*z", "--solid -9", "--solid: give --format obj, ply, stl or gltf with it"},
      {"x*z", "--format gltf --solid low", "--solid: give the base as a number, for example -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TempDir dir;
    std::ofstream("s.stl") << "earlier";
    const CommandResult r = RunBatch(c.formula, "-1", "-1", "1", "1", "4", "4", "s", c.options);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(Entries(), std::vector<std::string>{"s.stl"});
    EXPECT_EQ(ReadFile("s.stl"), "earlier");
  }
}

// A .glb states its length in 32 bits: a grid whose file would pass 4 GiB is
// refused before the sweep.
TEST(ExchangeFormats, RefusesAGltfFilePast4GiB) {
  TempDir dir;
  const CommandResult big =
      RunBatch("x", "-1", "-1", "1", "1", "6689", "6689", "g", "--format gltf --no-space-check");
  EXPECT_EQ(big.status, 2) << big.output;
  EXPECT_NE(big.output.find("a .glb file holds at most 4 GiB, and this grid's would take more; "
                            "give fewer cells"),
            std::string::npos)
      << big.output;
  EXPECT_TRUE(Entries().empty());
}

// A name that only POV-Ray's files cannot take (a reserved word, one of its
// include files, a leading digit) is a file name like any other for the
// formats whose file goes alone; the height field writes POV-Ray files.
TEST(ExchangeFormats, TakeNamesOnlyPovRayRefuses) {
  struct Case {
    const char* name;
    const char* format;
    const char* refusal;  // nullptr: written as NAME plus the extension
  } cases[] = {
      {"box", "stl", nullptr},
      {"union", "obj", nullptr},
      {"colors", "ply", nullptr},
      {"3d", "gltf", nullptr},
      {"White", "stl", nullptr},
      {"box", "heightfield", "--name: \"box\" is a word POV-Ray reserves"},
      {"box", "union", "--name: \"box\" is a word POV-Ray reserves"},
      {"3d", "mesh2", "--name: a scene name cannot begin with a digit"},
      {"a-b", "stl", "--name: \"-\" cannot stand in a scene name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + c.format);
    TempDir dir;
    const CommandResult r = RunBatch("x*z", "-1", "-1", "1", "1", "2", "2", c.name,
                                     std::string("--quiet --format ") + c.format);
    if (c.refusal) {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.output.rfind(std::string("hillcast-batch: ") + c.refusal, 0), 0u) << r.output;
      EXPECT_TRUE(Entries().empty());
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.output;
    const Format* f = nullptr;
    for (const Format& each : kFormats) {
      if (std::string(each.word) == c.format) f = &each;
    }
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Entries(), std::vector<std::string>{std::string(c.name) + f->extension});
  }
}

// What needs a POV-Ray scene is refused with a format that writes none.
TEST(ExchangeFormats, RefusesWhatNeedsAScene) {
  struct Case {
    const char* options;
    const char* message;
  } cases[] = {
      {"--format obj --render 64x48", "--render: --format obj writes no POV-Ray scene to render; "
                                      "give union, mesh2 or heightfield"},
      {"--scene fit --format stl", "--scene: --format stl writes no POV-Ray scene"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TempDir dir;
    const CommandResult r = RunBatch("x", "-1", "-1", "1", "1", "2", "2", "s", c.options);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_TRUE(Entries().empty());
  }
  // --pretty stands for --scene fit, which a format given besides it leaves out.
  TempDir dir;
  const CommandResult r =
      RunBatch("x", "-1", "-1", "1", "1", "2", "2", "p", "--pretty --format ply");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Entries(), std::vector<std::string>{"p.ply"});
}

}  // namespace
}  // namespace hillcast::testing
