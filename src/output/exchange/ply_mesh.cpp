/*
 * Writes the mesh as bytes in one of three orders that shape() picks. WriteHeader has to run
 * first, because it makes the spill files that the later calls look for: WriteVertex turns to
 * vertex_spill_ when there is one, and WriteTriangle puts its faces in face_spill_. WriteTail then
 * adds what is still owed, so that counts, vertices and faces end up in that order.
 */
#include "output/exchange/ply_mesh.h"

#include <cstring>
#include <string>

#include "output/povray/mesh2_file.h"

namespace hillcast {
namespace {

// 13 bytes without padding, as the header's "list uchar int" tells a reader.
constexpr std::size_t kFaceBytes = 1 + 3 * 4;

// The count goes to byte 0 and the indices to bytes 1, 5 and 9, each narrowed to 32 bits.
void PutFace(const std::uint64_t index[3], char* face) {
  face[0] = 3;
  for (int i = 0; i < 3; ++i) PutU32(static_cast<std::uint32_t>(index[i]), face + 1 + 4 * i);
}

}  // namespace

// The property lines fix the layout of the bytes after them: a change to the point record or to
// PutFace must be made here too.
void PlyMesh::WriteCounts(OutputChannel& out, std::uint64_t vertices, std::uint64_t faces) {
  const std::string head = "ply\nformat binary_little_endian 1.0\ncomment formula: " + formula_ +
                           "\nelement vertex " + std::to_string(vertices) +
                           "\nproperty float x\nproperty float y\nproperty float z"
                           "\nproperty float nx\nproperty float ny\nproperty float nz"
                           "\nelement face " +
                           std::to_string(faces) +
                           "\nproperty list uchar int vertex_indices\nend_header\n";
  out.WriteBytes(head.data(), head.size());
  out.CheckOutput();
}

void PlyMesh::WriteHeader(OutputChannel& out, const MeshGrid&) {
  if (!shape().numbered_by_place()) {
    face_spill_ = std::make_unique<SpillFile>("the faces", out.folder());
  }
  if (shape().counted_at_end()) {
    vertex_spill_ = std::make_unique<SpillFile>("the vertices", out.folder());
    return;
  }
  WriteCounts(out, WholeGridVertices(), WholeGridTriangles());
}

void PlyMesh::WriteVertex(OutputChannel& out, std::string_view text, std::uint64_t) {
  if (vertex_spill_) {
    vertex_spill_->Append(text);
  } else {
    out.WriteBytes(text.data(), text.size());
  }
}

// Needs face_spill_, so it must not be called for a mesh numbered by place.
void PlyMesh::WriteTriangle(OutputChannel&, const std::uint64_t index[3],
                            const std::string_view[3]) {
  char face[kFaceBytes];
  PutFace(index, face);
  face_spill_->Append({face, sizeof face});
}

std::size_t PlyMesh::CellTextCapacity() const {
  return shape().numbered_by_place() ? 5 * kBinaryPointBytes : 0;
}

std::size_t PlyMesh::PutCellText(const CellPoints& cell, char* out) const {
  return PutNewBinaryPoints(cell, out);
}

std::uint64_t PlyMesh::VerticesWritten(std::uint64_t cells) const {
  return shape().numbered_by_place() ? PlacedVertices(cells) : vertices();
}

void PlyMesh::WriteTail(OutputChannel& out) {
  if (shape().numbered_by_place()) return WritePlacedTriangles(out, kFaceBytes, PutFace);
  // Only now are both counts final; until here nothing has gone to out.
  if (vertex_spill_) {
    WriteCounts(out, vertices(), triangles());
    vertex_spill_->CopyTo(out);
    out.CheckOutput();
  }
  face_spill_->CopyTo(out);
  out.CheckOutput();
}

// The file and its faces once more in the spill file until the end.
std::uint64_t MinimumPlyBytes(const MeshGrid& grid, int) {
  const std::uint64_t vertices = Mesh2VertexCount(static_cast<std::uint64_t>(grid.columns),
                                                  static_cast<std::uint64_t>(grid.rows));
  // Four faces a cell: 10 cells give 4 * 10 * 13 = 520 bytes, which the sum below takes twice.
  const std::uint64_t faces = 4 * grid.cells() * kFaceBytes;
  return 300 + vertices * kBinaryPointBytes + 2 * faces;
}

}  // namespace hillcast
