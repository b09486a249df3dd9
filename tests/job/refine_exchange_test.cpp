// --refine in the exchange formats (obj, ply, stl, gltf), over a table of
// surfaces and levels: the counts of the summary as assimp and our own
// readers find them, every edge inside the mesh shared by two faces turned
// the same way, every face and normal up, the triangles mesh2 writes for the
// same refined grid, the glTF validator satisfied, the bytes the same at 0
// levels as without the option and for any thread count, and a refined
// solid watertight with the volume under the surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "job/batch_tool.h"
#include "job/exchange_files.h"
#include "temp_dir.h"

namespace hillcast::testing {
namespace {

struct Surface {
  const char* what;
  const char* formula;
  const char *x1, *z1, *x2, *z2, *xsteps, *zsteps;
  const char* more = "";  // --holes: the mesh ends at the rim, not at the grid's edge
};

const Surface kSurfaces[] = {
    {"a narrow bump", "1/(1+100*(x*x+z*z))", "-2", "-2", "2.3", "2", "12", "10"},
    {"waves", "sin(x)*cos(z)", "-4", "-4", "4", "4", "6", "5"},
    {"a plane: nothing split", "x/2-z+1", "-1", "-1", "1", "1", "2", "2"},
    {"a dome cut along its rim", "sqrt(1-(x*x+z*z))", "-1", "-1", "1.1", "1", "6", "5", "--holes"},
};
const Surface& kBump = kSurfaces[0];
const Surface& kDome = kSurfaces[3];

const int kLevels[] = {1, 3, 6};

CommandResult RunSurface(const Surface& s, const std::string& name, const std::string& more) {
  return RunBatch(s.formula, s.x1, s.z1, s.x2, s.z2, s.xsteps, s.zsteps, name,
                  std::string(s.more) + " " + more);
}

std::string FileOf(const ExchangeFormat& f, const std::string& name) { return name + f.extension; }

using Key = std::tuple<double, double, double>;
Key KeyOf(const FilePoint& p) { return {p.x, p.y, p.z}; }

// What is wrong with the mesh as a surface over the grid: an edge inside it
// not shared by exactly two faces running it both ways (a crack, a
// T-junction or a face turned over), an edge used twice the same way, an
// edge on the mesh's border off the grid's edge (the lowest and highest x
// and z of the mesh; with holes the rim is a border too), or a face or
// normal turned down. "" when none.
std::string SurfaceFault(const MeshFile& m, bool holes) {
  std::map<std::pair<Key, Key>, int> directed;
  double x1 = HUGE_VAL, z1 = HUGE_VAL, x2 = -HUGE_VAL, z2 = -HUGE_VAL;
  for (const auto& t : m.triangles) {
    for (const FilePoint& p : t) {
      x1 = std::min(x1, p.x), x2 = std::max(x2, p.x);
      z1 = std::min(z1, p.z), z2 = std::max(z2, p.z);
    }
  }
  for (const auto& t : m.triangles) {
    const double ux = t[1].x - t[0].x, uz = t[1].z - t[0].z;
    const double vx = t[2].x - t[0].x, vz = t[2].z - t[0].z;
    // The face normal's y: counter-clockwise seen from above is positive.
    if (!(uz * vx - ux * vz > 0)) return "a face not counter-clockwise from above";
    for (int k = 0; k < 3; ++k) {
      const auto edge = std::make_pair(KeyOf(t[static_cast<std::size_t>(k)]),
                                       KeyOf(t[static_cast<std::size_t>((k + 1) % 3)]));
      if (++directed[edge] > 1) return "an edge used twice the same way";
    }
  }
  const auto on_edge = [&](const Key& p) {
    return std::get<0>(p) == x1 || std::get<0>(p) == x2 || std::get<2>(p) == z1 ||
           std::get<2>(p) == z2;
  };
  for (const auto& [edge, count] : directed) {
    if (holes || directed.count({edge.second, edge.first}) > 0) continue;
    // Without its reverse: on the border, which is the grid's edge.
    const bool same_x = std::get<0>(edge.first) == std::get<0>(edge.second);
    const bool same_z = std::get<2>(edge.first) == std::get<2>(edge.second);
    if (!on_edge(edge.first) || !on_edge(edge.second) || !(same_x || same_z)) {
      return "an edge inside the mesh with one face";
    }
  }
  for (const FilePoint& n : m.normals) {
    if (!(n.y > 0)) return "a normal pointing down";
  }
  return {};
}

// Every format, surface and level: the counts of the summary in our reader
// and in assimp's, each point once, no crack, every face up.
TEST(RefineExchange, TheSummaryCountsWhatTheReadersFindAndTheMeshHasNoCrack) {
  const bool assimp = HaveCommand("assimp");
  for (const ExchangeFormat& f : kExchangeFormats) {
    for (const Surface& s : kSurfaces) {
      for (const int levels : kLevels) {
        SCOPED_TRACE(std::string(f.word) + ", " + s.what + ", " + std::to_string(levels));
        TempDir dir;
        // Nine places: a rim point may lie closer to a sample than six show.
        const CommandResult r = RunSurface(s, "surf",
                                           std::string("--format ") + f.word + " --refine " +
                                               std::to_string(levels) + " --decimals 9");
        ASSERT_EQ(r.status, 0) << r.output;
        const Counts c = SummaryCounts(r.output);
        const MeshFile m = f.read(ReadFile(FileOf(f, "surf")));
        ASSERT_EQ(m.problem, "");
        EXPECT_EQ(m.triangles.size(), c.triangles);
        EXPECT_EQ(f.shares_points ? m.vertices.size() : 3 * m.triangles.size(), c.vertices);
        const unsigned long plain = 4ul * std::stoul(s.xsteps) * std::stoul(s.zsteps);
        if (std::string(s.formula) == "x/2-z+1") {
          EXPECT_EQ(c.triangles, plain);
        } else {
          EXPECT_GT(c.triangles, plain);
        }
        if (f.shares_points) {
          std::vector<Key> keys;
          for (const FilePoint& p : m.vertices) keys.push_back(KeyOf(p));
          std::sort(keys.begin(), keys.end());
          EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end()) << "a point twice";
        }
        EXPECT_EQ(SurfaceFault(m, *s.more != '\0'), "");
        if (!assimp) continue;
        const CommandResult all = RunCommand("assimp info " + FileOf(f, "surf") + " -r");
        std::string info;
        for (const char* key : {"\nVertices:", "\nFaces:"}) {
          const std::size_t at = all.output.find(key);
          if (at != std::string::npos)
            info += all.output.substr(at + 1, all.output.find('\n', at + 1) - at);
        }
        // assimp keeps three points a face in OBJ and STL.
        const bool shared = std::string(f.word) == "ply" || std::string(f.word) == "gltf";
        char expected[160];
        std::snprintf(expected, sizeof expected,
                      "Vertices:           %lu\nFaces:              %lu\n",
                      shared ? c.vertices : 3 * c.triangles, c.triangles);
        EXPECT_EQ(info, expected) << all.output;
      }
    }
  }
}

// The same triangles as mesh2's refined grid, wound the other way, and in
// the formats that share points the same points in the same order (rim
// points of cut cells too).
TEST(RefineExchange, TheGeometryIsTheRefinedMesh2s) {
  for (const Surface* surface : {&kBump, &kDome}) {
    const Surface& s = *surface;
    SCOPED_TRACE(s.what);
    TempDir dir;
    ASSERT_EQ(RunSurface(s, "m", "--format mesh2 --refine 4 --decimals 18 --quiet").status, 0);
    const MeshFile mesh2 = ReadMesh2(ReadFile("m.inc"));
    ASSERT_EQ(mesh2.problem, "");
    for (const ExchangeFormat& f : kExchangeFormats) {
      SCOPED_TRACE(f.word);
      ASSERT_EQ(
          RunSurface(s, f.word, std::string("--refine 4 --decimals 18 --quiet --format ") + f.word)
              .status,
          0);
      const MeshFile m = f.read(ReadFile(FileOf(f, f.word)));
      ASSERT_EQ(m.problem, "");
      if (f.shares_points) {
        ASSERT_EQ(m.vertices.size(), mesh2.vertices.size());
        for (std::size_t i = 0; i < m.vertices.size(); ++i) {
          ASSERT_TRUE(SamePoint(f, m.vertices[i], mesh2.vertices[i])) << "vertex " << i;
        }
      }
      ExpectMesh2sTrianglesReversed(f, m, mesh2);
    }
  }
}

TEST(RefineExchange, TheGltfValidatorFindsNothingInARefinedFile) {
  const std::string validator = GltfValidator();
  if (validator.empty()) {
    GTEST_SKIP() << "node or the npm gltf-validator under the build folder is missing "
                    "(scripts/ensure-deps.sh installs both)";
  }
  TempDir dir;
  std::string files;
  for (std::size_t i = 0; i < std::size(kSurfaces); ++i) {
    const std::string name = "g" + std::to_string(i);
    ASSERT_EQ(RunSurface(kSurfaces[i], name, "--format gltf --refine 5 --quiet").status, 0);
    files += " " + name + ".glb";
  }
  ASSERT_EQ(RunSurface(kBump, "unit", "--format gltf --refine 3 --pretty --quiet").status, 0);
  files += " unit.glb";
  const CommandResult r = ValidateGltf(validator, files);
  ASSERT_EQ(r.status, 0) << r.output;
  for (std::size_t i = 0; i < std::size(kSurfaces); ++i) {
    EXPECT_NE(r.output.find("g" + std::to_string(i) + ".glb errors=0 warnings=0\n"),
              std::string::npos)
        << kSurfaces[i].what << "\n"
        << r.output;
  }
  EXPECT_NE(r.output.find("unit.glb errors=0 warnings=0\n"), std::string::npos) << r.output;
}

// Names of one length: the glTF file holds its scene's name.
TEST(RefineExchange, TheBytesAreThePlainGridsAtZeroLevelsAndTheSameForAnyThreads) {
  for (const Surface* surface : {&kBump, &kDome}) {
    const Surface& s = *surface;
    for (const ExchangeFormat& f : kExchangeFormats) {
      SCOPED_TRACE(std::string(f.word) + ", " + s.what);
      TempDir dir;
      const std::string format = std::string("--quiet --format ") + f.word;
      ASSERT_EQ(RunSurface(s, "none", format).status, 0);
      ASSERT_EQ(RunSurface(s, "zero", format + " --refine 0").status, 0);
      ASSERT_EQ(RunSurface(s, "one", format + " --refine 5 --threads 1").status, 0);
      ASSERT_EQ(RunSurface(s, "six", format + " --refine 5 --threads 4").status, 0);
      const auto bytes = [&](const char* name, const char* as) {
        std::string b = ReadFile(FileOf(f, name));
        for (std::size_t p; (p = b.find(name)) != std::string::npos;)
          b.replace(p, std::string(name).size(), as);
        return b;
      };
      EXPECT_EQ(ReadFile(FileOf(f, "none")), bytes("zero", "none"));
      EXPECT_EQ(ReadFile(FileOf(f, "one")), bytes("six", "one"));
      if (*s.more != '\0') continue;
      // A solid's walls are written with the fans, on the writer's thread too.
      ASSERT_EQ(RunSurface(s, "one", format + " --refine 5 --solid -1 --threads 1").status, 0);
      ASSERT_EQ(RunSurface(s, "six", format + " --refine 5 --solid -1 --threads 4").status, 0);
      EXPECT_EQ(ReadFile(FileOf(f, "one")), bytes("six", "one"));
    }
  }
}

// Every directed edge of a closed surface once, and its reverse once: no
// crack, no T-junction (the walls meet the refined edge point for point),
// no face turned over. "" when so.
std::string ClosedFault(const MeshFile& m) {
  std::map<std::pair<Key, Key>, int> directed;
  for (const auto& t : m.triangles) {
    for (int k = 0; k < 3; ++k) {
      const auto edge = std::make_pair(KeyOf(t[static_cast<std::size_t>(k)]),
                                       KeyOf(t[static_cast<std::size_t>((k + 1) % 3)]));
      if (edge.first == edge.second) return "a face with a point twice";
      if (++directed[edge] > 1) return "an edge used twice the same way";
    }
  }
  for (const auto& [edge, count] : directed) {
    if (directed.count({edge.second, edge.first}) == 0) return "an edge with one face";
  }
  return {};
}

// The volume between the plane y = base and f over the rectangle, by the
// midpoint rule on a fine grid (the surfaces here are smooth).
double VolumeUnder(double (*f)(double, double), double x1, double z1, double x2, double z2,
                   double base) {
  constexpr int kSteps = 2000;
  const double dx = (x2 - x1) / kSteps, dz = (z2 - z1) / kSteps;
  double sum = 0;
  for (int j = 0; j < kSteps; ++j) {
    for (int i = 0; i < kSteps; ++i) sum += f(x1 + (i + 0.5) * dx, z1 + (j + 0.5) * dz) - base;
  }
  return sum * dx * dz;
}

struct SolidCase {
  const char* formula;
  double (*f)(double, double);
  const char *x1, *z1, *x2, *z2, *xsteps, *zsteps, *base;
  std::vector<int> levels = {2, 5};
};

const SolidCase kSolids[] = {
    {"1/(1+100*(x*x+z*z))", [](double x, double z) { return 1 / (1 + 100 * (x * x + z * z)); },
     "-2", "-2", "2.3", "2", "12", "10", "-0.5"},
    {"x*x+z*z+1", [](double x, double z) { return x * x + z * z + 1; }, "-1", "-1", "1", "1", "8",
     "8", "0"},
    // The edges themselves bend: the walls take the refined edge's points.
    {"sin(3*x)*cos(3*z)+2",
     [](double x, double z) { return std::sin(3 * x) * std::cos(3 * z) + 2; }, "-1", "-2", "1", "2",
     "3", "5", "-1"},
    // One grid cell: its four edges are the solid's, split as its leaves are.
    {"x*x+z*z+1",
     [](double x, double z) { return x * x + z * z + 1; },
     "-1",
     "-1",
     "1",
     "1",
     "1",
     "1",
     "0",
     {6}},
};

// --solid with --refine: admesh, a checker of printable meshes, finds every
// edge shared by two facets, none degenerate, none turned, and the volume
// under the surface within 0.1 %; the other formats hold the same triangles
// as closed surfaces, with the counts of the summary.
TEST(RefineExchange, ARefinedSolidIsWatertightAndHoldsTheVolumeUnderTheSurface) {
  const bool admesh = HaveCommand("admesh");
  for (const SolidCase& s : kSolids) {
    for (const int levels : s.levels) {
      SCOPED_TRACE(std::string(s.formula) + ", " + std::to_string(levels));
      TempDir dir;
      const auto run = [&](const ExchangeFormat& f) {
        return RunBatch(s.formula, s.x1, s.z1, s.x2, s.z2, s.xsteps, s.zsteps, "closed",
                        std::string("--decimals 9 --solid ") + s.base + " --refine " +
                            std::to_string(levels) + " --format " + f.word);
      };
      const ExchangeFormat& stl = kExchangeFormats[2];
      const CommandResult r = run(stl);
      ASSERT_EQ(r.status, 0) << r.output;
      const Counts c = SummaryCounts(r.output);
      const MeshFile reference = ReadStl(ReadFile("closed.stl"));
      ASSERT_EQ(reference.problem, "");
      ASSERT_EQ(reference.triangles.size(), c.triangles);
      EXPECT_EQ(ClosedFault(reference), "");
      const double volume = VolumeUnder(s.f, std::stod(s.x1), std::stod(s.z1), std::stod(s.x2),
                                        std::stod(s.z2), std::stod(s.base));
      if (admesh) {
        ASSERT_NO_FATAL_FAILURE(ExpectAdmeshFindsOneClosedPart("closed.stl", volume));
      }
      for (const ExchangeFormat& f : kExchangeFormats) {
        if (&f == &stl) continue;
        SCOPED_TRACE(f.word);
        const CommandResult other = run(f);
        ASSERT_EQ(other.status, 0) << other.output;
        const MeshFile m = f.read(ReadFile(FileOf(f, "closed")));
        ASSERT_EQ(m.problem, "");
        EXPECT_EQ(SummaryCounts(other.output).vertices, m.vertices.size());
        EXPECT_EQ(SummaryCounts(other.output).triangles, c.triangles);
        EXPECT_EQ(ClosedFault(m), "");
        ASSERT_EQ(m.triangles.size(), reference.triangles.size());
        for (std::size_t i = 0; i < m.triangles.size(); ++i) {
          for (std::size_t k = 0; k < 3; ++k) {
            const FilePoint& p = m.triangles[i][k];
            const FilePoint& q = reference.triangles[i][k];
            ASSERT_NEAR(p.x, q.x, 1e-6 * (1 + std::fabs(q.x))) << "triangle " << i;
            ASSERT_NEAR(p.y, q.y, 1e-6 * (1 + std::fabs(q.y))) << "triangle " << i;
            ASSERT_NEAR(p.z, q.z, 1e-6 * (1 + std::fabs(q.z))) << "triangle " << i;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace hillcast::testing
