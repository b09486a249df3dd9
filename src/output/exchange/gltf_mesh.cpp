#include "output/exchange/gltf_mesh.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "output/files/runtime_error.h"
#include "output/povray/mesh2_file.h"

namespace hillcast {
namespace {

constexpr std::uint32_t kGlbMagic = 0x46546C67;   // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942;   // "BIN\0"
constexpr std::uint64_t kGlbHeadBytes = 12 + 8 + 8;
// The JSON of a mesh at most: its fixed text, nine floats and six counts.
constexpr std::uint64_t kJsonBytes = 1400;
constexpr std::uint64_t kMostBytes = 0xFFFFFFFFu;

// The shortest text that reads back as the same float: the validator holds
// min and max to the data exactly.
std::string FloatText(float v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

std::string Triple(const float v[3]) {
  return "[" + FloatText(v[0]) + "," + FloatText(v[1]) + "," + FloatText(v[2]) + "]";
}

// A scene name is letters, digits and "_": it stands in a JSON string as it is.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

void PutIndices(const std::uint64_t index[3], char* out) {
  for (int i = 0; i < 3; ++i) PutU32(static_cast<std::uint32_t>(index[i]), out + 4 * i);
}

}  // namespace

void GltfMesh::WriteHeader(OutputChannel& out, const MeshGrid&) {
  positions_ = std::make_unique<SpillFile>("the positions", out.folder());
  normals_ = std::make_unique<SpillFile>("the normals", out.folder());
  if (!shape().numbered_by_place())
    indices_ = std::make_unique<SpillFile>("the indices", out.folder());
}

// The plain grid's file is known to fit before the sweep (GltfFits); a
// refined grid's size is known only as it grows, and a file past the 32 bits
// of its stated length would be read wrong: the run ends as on a full disk.
void GltfMesh::CheckRoom() const {
  constexpr std::uint64_t kOneMore = 24 + 12;  // a vertex and a triangle
  if (kGlbHeadBytes + kJsonBytes + 24 * vertices() + 12 * triangles() + kOneMore <= kMostBytes) {
    return;
  }
  throw RunTimeError(kDiskFull, kMostBytes,
                     "cannot write " + name_ +
                         ".glb: a .glb file holds at most 4 GiB, and this surface takes more; "
                         "give fewer cells, fewer refine levels or a larger tolerance");
}

void GltfMesh::Include(const char* position, bool first) noexcept {
  for (int i = 0; i < 3; ++i) {
    const float v = GetFloat(position + 4 * i);
    if (first || v < min_[i]) min_[i] = v;
    if (first || v > max_[i]) max_[i] = v;
  }
}

void GltfMesh::WriteVertex(OutputChannel&, std::string_view text, std::uint64_t index) {
  CheckRoom();
  Include(text.data(), index == 0);
  positions_->Append(text.substr(0, 12));
  normals_->Append(text.substr(12, 12));
}

std::size_t GltfMesh::CellTextCapacity() const {
  return shape().numbered_by_place() ? 5 * kBinaryPointBytes : 0;
}

std::size_t GltfMesh::PutCellText(const CellPoints& cell, char* out) const {
  return PutNewBinaryPoints(cell, out);
}

// Each part is whole points; they go to the spill files in runs that fit
// their buffers.
void GltfMesh::WriteCellTexts(OutputChannel&, std::span<const std::string_view> parts) {
  constexpr std::size_t kRun = 4096;
  for (std::string_view part : parts) {
    while (!part.empty()) {
      const std::size_t points = std::min(part.size() / kBinaryPointBytes, kRun);
      if (points == 0) break;  // never a part of a point: PutCellText puts whole ones
      char* positions = positions_->Reserve(12 * points);
      char* normals = normals_->Reserve(12 * points);
      for (std::size_t i = 0; i < points; ++i) {
        const char* point = part.data() + i * kBinaryPointBytes;
        Include(point, points_parted_++ == 0);
        std::memcpy(positions + 12 * i, point, 12);
        std::memcpy(normals + 12 * i, point + 12, 12);
      }
      positions_->Commit(12 * points);
      normals_->Commit(12 * points);
      part.remove_prefix(points * kBinaryPointBytes);
    }
  }
}

std::uint64_t GltfMesh::VerticesWritten(std::uint64_t cells) const {
  return shape().numbered_by_place() ? PlacedVertices(cells) : vertices();
}

std::uint64_t GltfMesh::Vertices() const noexcept {
  return shape().numbered_by_place() ? WholeGridVertices() : vertices();
}

std::uint64_t GltfMesh::Triangles() const noexcept {
  return shape().numbered_by_place() ? WholeGridTriangles() : triangles();
}

void GltfMesh::WriteTriangle(OutputChannel&, const std::uint64_t index[3],
                             const std::string_view[3]) {
  CheckRoom();
  if (!indices_) return;  // written from the grid at the end
  char bytes[12];
  PutIndices(index, bytes);
  indices_->Append({bytes, sizeof bytes});
}

// Without a triangle (every cell left out) the file holds a scene without
// nodes: a mesh needs at least one point and one index.
std::string GltfMesh::Json() const {
  const std::string asset = R"({"asset":{"version":"2.0","generator":"hillcast-batch"},"scene":0,)";
  if (Triangles() == 0) return asset + R"("scenes":[{"name":)" + Quoted(name_) + "}]}";
  const std::uint64_t v = Vertices(), f = Triangles();
  const std::string vertex_bytes = std::to_string(12 * v);
  return asset + R"("scenes":[{"name":)" + Quoted(name_) + R"(,"nodes":[0]}],)" +
         R"("nodes":[{"name":)" + Quoted(name_) + R"(,"mesh":0}],)" + R"("meshes":[{"name":)" +
         Quoted(name_) +
         R"(,"primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2,"mode":4}]}],)" +
         R"("accessors":[{"bufferView":0,"componentType":5126,"count":)" + std::to_string(v) +
         R"(,"type":"VEC3","min":)" + Triple(min_) + R"(,"max":)" + Triple(max_) + "}," +
         R"({"bufferView":1,"componentType":5126,"count":)" + std::to_string(v) +
         R"(,"type":"VEC3"},)" + R"({"bufferView":2,"componentType":5125,"count":)" +
         std::to_string(3 * f) + R"(,"type":"SCALAR"}],)" +
         R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" + vertex_bytes +
         R"(,"target":34962},{"buffer":0,"byteOffset":)" + vertex_bytes + R"(,"byteLength":)" +
         vertex_bytes + R"(,"target":34962},{"buffer":0,"byteOffset":)" + std::to_string(24 * v) +
         R"(,"byteLength":)" + std::to_string(12 * f) + R"(,"target":34963}],)" +
         R"("buffers":[{"byteLength":)" + std::to_string(24 * v + 12 * f) + "}]}";
}

void GltfMesh::WriteTail(OutputChannel& out) {
  std::string json = Json();
  json.resize((json.size() + 3) / 4 * 4, ' ');  // chunks end on 4-byte boundaries
  const bool has_mesh = Triangles() > 0;
  const std::uint64_t bin = has_mesh ? 24 * Vertices() + 12 * Triangles() : 0;
  const std::uint64_t total = 12 + 8 + json.size() + (has_mesh ? 8 + bin : 0);
  char head[20];
  PutU32(kGlbMagic, head);
  PutU32(2, head + 4);
  PutU32(static_cast<std::uint32_t>(total), head + 8);
  PutU32(static_cast<std::uint32_t>(json.size()), head + 12);
  PutU32(kJsonChunk, head + 16);
  out.WriteBytes(head, sizeof head);
  out.WriteBytes(json.data(), json.size());
  out.CheckOutput();
  if (!has_mesh) return;
  PutU32(static_cast<std::uint32_t>(bin), head);
  PutU32(kBinChunk, head + 4);
  out.WriteBytes(head, 8);
  for (SpillFile* part : {positions_.get(), normals_.get()}) {
    part->CopyTo(out);
    out.CheckOutput();
  }
  if (!indices_) return WritePlacedTriangles(out, 12, PutIndices);
  indices_->CopyTo(out);
  out.CheckOutput();
}

namespace {

std::uint64_t GlbBytes(const MeshGrid& grid) {
  const std::uint64_t vertices = Mesh2VertexCount(static_cast<std::uint64_t>(grid.columns),
                                                  static_cast<std::uint64_t>(grid.rows));
  return kGlbHeadBytes + kJsonBytes + 24 * vertices + 12 * 4 * grid.cells();
}

}  // namespace

// The file, and its binary part once more in the spill files until the end.
std::uint64_t MinimumGltfBytes(const MeshGrid& grid, int) { return 2 * GlbBytes(grid); }

bool GltfFits(const MeshGrid& grid) { return GlbBytes(grid) <= kMostBytes; }

}  // namespace hillcast
