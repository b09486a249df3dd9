// NAME.stl: binary STL. An 80-byte header ("formula: ..." padded with zero
// bytes, so that no reader takes it for the text form, which begins
// "solid"), the facet count, then per triangle its face normal, its three
// corners (floats, counter-clockwise seen from outside, that is from above)
// and a zero attribute word. STL has no shared points: each facet carries
// its corners. Without holes the count follows from the grid and the facets
// stream into the file; with holes or refined they wait in a spill file
// until the count is known. A cell's facets depend on its own points alone,
// so without holes and walls (--solid, whose walls the writer adds in sweep
// order) the workers put them together, face normals and all.
#pragma once
#include <memory>
#include <string>

#include "output/exchange/exchange_mesh.h"
#include "output/files/spill_file.h"

namespace hillcast {

class StlMesh final : public BinaryExchangeMesh {
 public:
  StlMesh(std::string formula, const ExchangeShape& shape)
      : BinaryExchangeMesh(shape), formula_(std::move(formula)) {}

  void WriteHeader(OutputChannel& out, const MeshGrid& grid) override;
  void WriteTail(OutputChannel& out) override;
  // Each facet's three corners.
  std::uint64_t VerticesWritten(std::uint64_t cells) const override {
    return CellTextCapacity() > 0 ? 12 * cells : 3 * triangles();
  }
  std::size_t CellTextCapacity() const override;
  std::size_t PutCellText(const CellPoints& cell, char* out) const override;

 protected:
  void WriteVertex(OutputChannel&, std::string_view, std::uint64_t) override {}
  void WriteTriangle(OutputChannel& out, const std::uint64_t index[3],
                     const std::string_view text[3]) override;

 private:
  void WriteCount(OutputChannel& out, std::uint64_t facets);

  std::string formula_;
  std::unique_ptr<SpillFile> facet_spill_;
};

std::uint64_t MinimumStlBytes(const MeshGrid& grid, int decimals);

// The face normal of the triangle a, b, c (right-handed), of length 1, or
// zero for a triangle without area.
void FaceNormal(const float a[3], const float b[3], const float c[3], float normal[3]) noexcept;

}  // namespace hillcast
