// The exchange formats' files read back for the tests: every vertex's
// position and every triangle's three positions, in the file's order. A
// reader of our own beside the real readers (assimp, the glTF validator):
// it shows which point differs, where those only count. Then the four
// formats as the tests run them, the summary's counts and the validator.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "job/batch_tool.h"

namespace hillcast::testing {

struct FilePoint {
  double x = 0, y = 0, z = 0;
  bool operator==(const FilePoint&) const = default;
};

struct MeshFile {
  std::vector<FilePoint> vertices;                // shared points (none in STL)
  std::vector<std::vector<FilePoint>> triangles;  // each one's three corners
  std::vector<FilePoint> normals;                 // one per vertex (per facet in STL)
  std::string problem;                            // what could not be read
};

inline std::uint32_t U32At(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

inline float FloatAt(const std::string& b, std::size_t at) {
  float v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

inline FilePoint PointAt(const std::string& b, std::size_t at) {
  return {FloatAt(b, at), FloatAt(b, at + 4), FloatAt(b, at + 8)};
}

inline void AddTriangles(MeshFile* m, const std::vector<std::uint32_t>& index) {
  for (std::size_t i = 0; i + 2 < index.size(); i += 3) {
    std::vector<FilePoint> t;
    for (std::size_t k = 0; k < 3; ++k) {
      if (index[i + k] >= m->vertices.size()) {
        m->problem = "index " + std::to_string(index[i + k]) + " past the vertices";
        return;
      }
      t.push_back(m->vertices[index[i + k]]);
    }
    m->triangles.push_back(t);
  }
}

inline MeshFile ReadObj(const std::string& text) {
  MeshFile m;
  std::istringstream in(text);
  std::string line;
  std::vector<std::uint32_t> index;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string tag;
    l >> tag;
    FilePoint p;
    if (tag == "v" || tag == "vn") {
      l >> p.x >> p.y >> p.z;
      (tag == "v" ? m.vertices : m.normals).push_back(p);
    } else if (tag == "f") {
      for (int k = 0; k < 3; ++k) {
        std::string corner;
        l >> corner;
        const std::size_t slashes = corner.find("//");
        if (slashes == std::string::npos ||
            corner.substr(0, slashes) != corner.substr(slashes + 2)) {
          m.problem = "face corner " + corner + " is not a//a";
        }
        index.push_back(static_cast<std::uint32_t>(std::stoul(corner.substr(0, slashes)) - 1));
      }
    }
  }
  AddTriangles(&m, index);
  return m;
}

inline MeshFile ReadPly(const std::string& b) {
  MeshFile m;
  const std::size_t end = b.find("end_header\n");
  if (end == std::string::npos) return {{}, {}, {}, "no end_header"};
  const auto count = [&](const char* element) {
    const std::size_t at = b.find(element);
    return at < end ? std::stoul(b.substr(at + std::strlen(element))) : 0ul;
  };
  const std::size_t vertices = count("element vertex "), faces = count("element face ");
  std::size_t at = end + 11;
  if (b.size() != at + 24 * vertices + 13 * faces) {
    return {{}, {}, {}, "the file holds " + std::to_string(b.size()) + " bytes"};
  }
  for (std::size_t i = 0; i < vertices; ++i, at += 24) {
    m.vertices.push_back(PointAt(b, at));
    m.normals.push_back(PointAt(b, at + 12));
  }
  std::vector<std::uint32_t> index;
  for (std::size_t i = 0; i < faces; ++i, at += 13) {
    if (b[at] != 3) m.problem = "a face of " + std::to_string(b[at]) + " corners";
    for (int k = 0; k < 3; ++k) index.push_back(U32At(b, at + 1 + 4 * k));
  }
  AddTriangles(&m, index);
  return m;
}

inline MeshFile ReadStl(const std::string& b) {
  MeshFile m;
  if (b.size() < 84) return {{}, {}, {}, "shorter than the header"};
  const std::uint32_t facets = U32At(b, 80);
  if (b.size() != 84 + 50ull * facets) return {{}, {}, {}, "the facet count is not the size"};
  for (std::size_t i = 0, at = 84; i < facets; ++i, at += 50) {
    m.normals.push_back(PointAt(b, at));
    m.triangles.push_back({PointAt(b, at + 12), PointAt(b, at + 24), PointAt(b, at + 36)});
  }
  return m;
}

// The JSON's number after `key` at or after `from`.
inline std::size_t JsonNumber(const std::string& json, const std::string& key, std::size_t from) {
  const std::size_t at = json.find("\"" + key + "\":", from);
  return at == std::string::npos ? 0 : std::stoul(json.substr(at + key.size() + 3));
}

inline MeshFile ReadGlb(const std::string& b) {
  MeshFile m;
  if (b.size() < 20 || b.compare(0, 4, "glTF") != 0) return {{}, {}, {}, "no glTF head"};
  if (U32At(b, 8) != b.size()) return {{}, {}, {}, "the stated length is not the size"};
  const std::uint32_t json_size = U32At(b, 12);
  const std::string json = b.substr(20, json_size);
  if (json.find("\"meshes\"") == std::string::npos) return m;  // a scene without a mesh
  const std::size_t accessors = json.find("\"accessors\"");
  const std::size_t vertices = JsonNumber(json, "count", accessors);
  const std::size_t indices = JsonNumber(json, "count", json.find("\"bufferView\":2", accessors));
  const std::size_t bin = 20 + json_size + 8;
  if (b.size() != bin + 24 * vertices + 4 * indices) {
    return {{}, {}, {}, "the chunks are not the size"};
  }
  for (std::size_t i = 0; i < vertices; ++i) {
    m.vertices.push_back(PointAt(b, bin + 12 * i));
    m.normals.push_back(PointAt(b, bin + 12 * (vertices + i)));
  }
  std::vector<std::uint32_t> index;
  for (std::size_t i = 0; i < indices; ++i) index.push_back(U32At(b, bin + 24 * vertices + 4 * i));
  AddTriangles(&m, index);
  return m;
}

// A mesh2 include file's vertex_vectors and normal_vectors (the places of
// points without value, <0, 0, 0> with the normal <0, 1, 0>, left out: the
// sampled normals all point down) and its faces.
inline MeshFile ReadMesh2(const std::string& text) {
  MeshFile m;
  const auto block = [&](const char* name) {
    std::vector<FilePoint> points;
    std::size_t at = text.find(name);
    const std::size_t end = text.find("\t}", at);
    at = text.find('<', at);
    while (at < end) {
      FilePoint p;
      char* next = nullptr;
      p.x = std::strtod(text.c_str() + at + 1, &next);
      p.y = std::strtod(next + 1, &next);
      p.z = std::strtod(next + 1, &next);
      points.push_back(p);
      at = text.find('<', at + 1);
    }
    return points;
  };
  const std::vector<FilePoint> vertices = block("vertex_vectors"),
                               normals = block("normal_vectors");
  const std::vector<FilePoint> faces = block("face_indices");
  std::vector<std::uint32_t> kept(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    kept[i] = static_cast<std::uint32_t>(m.vertices.size());
    if (normals[i] == FilePoint{0, 1, 0} && vertices[i] == FilePoint{0, 0, 0}) continue;
    m.vertices.push_back(vertices[i]);
    m.normals.push_back(normals[i]);
  }
  for (const FilePoint& f : faces) {
    m.triangles.push_back({m.vertices[kept[static_cast<std::size_t>(f.x)]],
                           m.vertices[kept[static_cast<std::size_t>(f.y)]],
                           m.vertices[kept[static_cast<std::size_t>(f.z)]]});
  }
  return m;
}

// The four formats as the tests run them.
struct ExchangeFormat {
  const char* word;
  const char* extension;
  MeshFile (*read)(const std::string& bytes);
  bool shares_points;  // vertices shared by the faces (all but STL)
};

inline const ExchangeFormat kExchangeFormats[] = {
    {"obj", ".obj", ReadObj, true},
    {"ply", ".ply", ReadPly, true},
    {"stl", ".stl", ReadStl, false},
    {"gltf", ".glb", ReadGlb, true},
};

// A point of the format's file is mesh2's (written with 18 places): OBJ's
// text alike, the binary formats within a float's rounding of the value, or
// of the 18 places where a value is that small.
inline bool SamePoint(const ExchangeFormat& f, const FilePoint& ours, const FilePoint& mesh2s) {
  if (std::string(f.word) == "obj") return ours == mesh2s;
  const auto near = [](double a, double b) {
    return std::fabs(a - b) <= std::fabs(b) * 6e-8 + 1e-18;
  };
  return near(ours.x, mesh2s.x) && near(ours.y, mesh2s.y) && near(ours.z, mesh2s.z);
}

// The file holds mesh2's triangles in mesh2's order, each wound the other
// way (its first two corners swapped).
inline void ExpectMesh2sTrianglesReversed(const ExchangeFormat& f, const MeshFile& m,
                                          const MeshFile& mesh2) {
  ASSERT_EQ(m.triangles.size(), mesh2.triangles.size());
  for (std::size_t i = 0; i < m.triangles.size(); ++i) {
    const auto& t = m.triangles[i];
    const auto& r = mesh2.triangles[i];
    ASSERT_TRUE(SamePoint(f, t[0], r[1]) && SamePoint(f, t[1], r[0]) && SamePoint(f, t[2], r[2]))
        << "triangle " << i;
  }
}

// "NAME.obj: 4 cells, 16 triangles, 18 vertices, ..." -> the three counts.
struct Counts {
  unsigned long cells = 0, triangles = 0, vertices = 0;
};
inline Counts SummaryCounts(const std::string& output) {
  Counts c;
  // The summary line, whatever notes stand around it.
  const std::size_t line = output.find(" cells, ");
  const std::size_t at = output.rfind(": ", line);
  std::sscanf(output.c_str() + at, ": %lu cells, %lu triangles, %lu vertices", &c.cells,
              &c.triangles, &c.vertices);
  return c;
}

inline bool HaveCommand(const std::string& name) {
  return RunCommand("command -v " + name + " >/dev/null").status == 0;
}

// admesh, a checker of printable meshes, on an STL solid: one part, no
// disconnected, degenerate or reversed facet, no normal it had to fix, and
// the volume within 0.1 % of `volume`.
inline void ExpectAdmeshFindsOneClosedPart(const std::string& stl, double volume) {
  const CommandResult check = RunCommand("admesh -e -d -v " + Quoted(stl));
  const auto original = [&](const std::string& line) {
    const std::size_t at = check.output.find(line);
    return at == std::string::npos ? -1 : std::atol(check.output.c_str() + at + line.size());
  };
  EXPECT_EQ(original("Total disconnected facets        :"), 0) << check.output;
  EXPECT_EQ(original("Degenerate facets     :"), 0) << check.output;
  EXPECT_EQ(original("Facets reversed       :"), 0) << check.output;
  EXPECT_EQ(original("Normals fixed         :"), 0) << check.output;
  EXPECT_EQ(original("Number of parts       :"), 1) << check.output;
  const std::size_t at = check.output.find("Volume   :");
  ASSERT_NE(at, std::string::npos) << check.output;
  EXPECT_NEAR(std::atof(check.output.c_str() + at + 10), volume, volume * 0.001) << check.output;
}

// The npm gltf-validator's index.js, or "" where it or node is missing.
// scripts/ensure-deps.sh installs it under build/; a build of its own may hold one.
inline std::string GltfValidator() {
  std::string validator = BuildDir() + "/node/node_modules/gltf-validator/index.js";
  if (!std::filesystem::exists(validator)) {
    validator =
        std::string(HILLCAST_SOURCE_DIR) + "/build/node/node_modules/gltf-validator/index.js";
  }
  if (!HaveCommand("node") || !std::filesystem::exists(validator)) return {};
  return validator;
}

// Runs the validator on the files (names with a blank before each): a line
// "NAME errors=E warnings=W" for each, then its issues.
inline CommandResult ValidateGltf(const std::string& validator, const std::string& files) {
  return RunCommand("node " +
                    Quoted(std::string(HILLCAST_SOURCE_DIR) + "/tests/job/gltf_validate.mjs") +
                    " " + Quoted(validator) + files);
}

}  // namespace hillcast::testing
