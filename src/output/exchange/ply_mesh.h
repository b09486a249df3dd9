// NAME.ply: binary little-endian PLY. The header counts the vertices and the
// faces; then every vertex (float x, y, z, nx, ny, nz, the normal of length
// 1) and every face (a uchar 3 and three int indices). Without holes the
// counts follow from the grid: the header comes first and the vertices
// stream into the file. Without walls (--solid) too, every face follows from
// the grid as well: the workers put each cell's new vertices together and
// the faces are written from the grid after the last vertex. Otherwise the
// faces wait in a spill file copied in after the vertices. With holes or
// refined the vertices are counted as they come, so they wait in a spill
// file too and the header is written at the end.
#pragma once
#include <memory>
#include <string>

#include "output/exchange/exchange_mesh.h"
#include "output/files/spill_file.h"

namespace hillcast {

class PlyMesh final : public BinaryExchangeMesh {
 public:
  PlyMesh(std::string formula, const ExchangeShape& shape)
      : BinaryExchangeMesh(shape), formula_(std::move(formula)) {}

  void WriteHeader(OutputChannel& out, const MeshGrid& grid) override;
  void WriteTail(OutputChannel& out) override;
  std::size_t CellTextCapacity() const override;
  std::size_t PutCellText(const CellPoints& cell, char* out) const override;
  std::uint64_t VerticesWritten(std::uint64_t cells) const override;

 protected:
  void WriteVertex(OutputChannel& out, std::string_view text, std::uint64_t index) override;
  void WriteTriangle(OutputChannel& out, const std::uint64_t index[3],
                     const std::string_view text[3]) override;

 private:
  void WriteCounts(OutputChannel& out, std::uint64_t vertices, std::uint64_t faces);

  std::string formula_;
  std::unique_ptr<SpillFile> vertex_spill_, face_spill_;
};

std::uint64_t MinimumPlyBytes(const MeshGrid& grid, int decimals);

}  // namespace hillcast
