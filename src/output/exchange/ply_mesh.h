// NAME.ply: binary little-endian PLY. The header counts the vertices and the
// faces; then every vertex (float x, y, z, nx, ny, nz, the normal of length
// 1) and every face (a uchar 3 and three int indices). Without holes the
// counts follow from the grid: the header comes first and the vertices
// stream into the file, the faces into a spill file copied in after them.
// With holes the vertices are counted as they come, so they wait in a spill
// file too and the header is written at the end.
#pragma once
#include <memory>
#include <string>

#include "output/exchange/exchange_mesh.h"
#include "output/files/spill_file.h"

namespace hillcast {

class PlyMesh final : public BinaryExchangeMesh {
 public:
  PlyMesh(std::string formula, MeshGrid grid, bool holes, std::optional<Extended> solid_base)
      : BinaryExchangeMesh(grid, solid_base), formula_(std::move(formula)), holes_(holes) {}

  void WriteHeader(OutputChannel& out, const MeshGrid& grid) override;
  void WriteTail(OutputChannel& out) override;

 protected:
  void WriteVertex(OutputChannel& out, std::string_view text, std::uint64_t index) override;
  void WriteTriangle(OutputChannel& out, const std::uint64_t index[3],
                     const std::string_view text[3]) override;

 private:
  void WriteCounts(OutputChannel& out, std::uint64_t vertices, std::uint64_t faces);

  std::string formula_;
  bool holes_;
  std::unique_ptr<SpillFile> vertex_spill_, face_spill_;
};

std::uint64_t MinimumPlyBytes(const MeshGrid& grid, int decimals);

}  // namespace hillcast
