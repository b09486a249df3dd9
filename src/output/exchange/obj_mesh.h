// NAME.obj: Wavefront OBJ text. A comment line with the formula, then per
// cell the "v x y z" and "vn nx ny nz" lines of the points it brings and its
// four "f a//a b//b c//c" lines (the normal of a vertex has its number).
// Lines end in LF; the numbers are the tool's number text with the run's
// decimals, the normals (pointing up, exchange_mesh.h) as --normals says.
// Nothing is counted ahead, so the file streams with no spill file. Without
// holes and walls (--solid) every point's number follows from its place in
// the grid (mesh2's index), so the workers put each cell's lines together,
// its face lines with them.
#pragma once
#include <string>

#include "output/exchange/exchange_mesh.h"
#include "output/numbers/point_text.h"

namespace hillcast {

class ObjMesh final : public ExchangeMesh {
 public:
  ObjMesh(std::string formula, int decimals, NormalLength normals, const ExchangeShape& shape)
      : ExchangeMesh(shape), formula_(std::move(formula)), decimals_(decimals), normals_(normals) {}

  void WriteHeader(OutputChannel& out, const MeshGrid& grid) override;
  // The point's "v" line and its "vn" line.
  void AppendPointText(const Vector3& vertex, const Vector3& normal, PointRole role,
                       PointPlace place, std::string* text) const override;
  void WriteTail(OutputChannel&) override {}
  std::size_t TypicalPointBytes() const override;
  std::size_t MostPointBytes() const override;
  std::size_t CellTextCapacity() const override;
  std::size_t PutCellText(const CellPoints& cell, char* out) const override;
  std::uint64_t VerticesWritten(std::uint64_t cells) const override;
  Extended StoredHeight(Extended y) const override;

 protected:
  std::string BaseText(std::string_view text, Extended base) const override;
  std::string MidBaseText(std::string_view a, std::string_view b) const override;
  void WriteVertex(OutputChannel& out, std::string_view text, std::uint64_t index) override;
  void WriteTriangle(OutputChannel& out, const std::uint64_t index[3],
                     const std::string_view text[3]) override;

 private:
  std::string formula_;
  int decimals_;
  NormalLength normals_;
};

std::uint64_t MinimumObjBytes(const MeshGrid& grid, int decimals);

}  // namespace hillcast
