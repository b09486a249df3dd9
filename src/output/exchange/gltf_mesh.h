// NAME.glb: binary glTF 2.0, written here rather than through a library: the
// layout is three chunks of plain bytes, and a library would want the whole
// mesh in memory, which the sweep never holds. The file: the 12-byte head,
// the JSON chunk (one scene, one node, one mesh of one triangle primitive:
// POSITION and NORMAL accessors of float VEC3, POSITION with its min and
// max, an index accessor of unsigned int), then the BIN chunk holding the
// positions, the normals and the indices one after the other. The JSON,
// which comes first, needs the counts and the bounds, known only at the
// end: the positions and the normals wait in spill files and are copied in
// behind it. So do the indices of a file with holes or walls (--solid).
// Those of any other file follow from the grid and are written from it, and
// its points come from the workers in sweep order (PutCellText), so that the
// writer only parts them into the two spill files.
#pragma once
#include <memory>
#include <string>

#include "output/exchange/exchange_mesh.h"
#include "output/files/spill_file.h"

namespace hillcast {

class GltfMesh final : public BinaryExchangeMesh {
 public:
  GltfMesh(std::string name, const ExchangeShape& shape)
      : BinaryExchangeMesh(shape), name_(std::move(name)) {}

  void WriteHeader(OutputChannel& out, const MeshGrid& grid) override;
  void WriteTail(OutputChannel& out) override;
  std::size_t CellTextCapacity() const override;
  std::size_t PutCellText(const CellPoints& cell, char* out) const override;
  void WriteCellTexts(OutputChannel& out, std::span<const std::string_view> parts) override;
  std::uint64_t VerticesWritten(std::uint64_t cells) const override;

 protected:
  void WriteVertex(OutputChannel& out, std::string_view text, std::uint64_t index) override;
  void WriteTriangle(OutputChannel& out, const std::uint64_t index[3],
                     const std::string_view text[3]) override;

 private:
  std::string Json() const;
  // The file's counts, once every cell is written.
  std::uint64_t Vertices() const noexcept;
  std::uint64_t Triangles() const noexcept;
  // The point's position into the bounds; `first` starts them.
  void Include(const char* position, bool first) noexcept;
  // Throws the run-time error of a full disk once one more vertex and
  // triangle would take the file past 4 GiB.
  void CheckRoom() const;

  std::string name_;
  std::uint64_t points_parted_ = 0;  // by WriteCellTexts
  float min_[3] = {}, max_[3] = {};
  std::unique_ptr<SpillFile> positions_, normals_, indices_;
};

std::uint64_t MinimumGltfBytes(const MeshGrid& grid, int decimals);
// A .glb states its length in 32 bits: the whole grid's file must fit.
bool GltfFits(const MeshGrid& grid);

}  // namespace hillcast
