/*
 * Turns every triangle into a record of its own, built by PutFacet from the binary texts of its
 * corners, whether it comes cell by cell through PutCellText or singly through WriteTriangle.
 * WriteHeader settles the order: either the count goes out at once and the facets follow it, or
 * facet_spill_ holds them until WriteTail can write the count.
 */
#include "output/exchange/stl_mesh.h"

#include <cmath>
#include <cstring>

namespace hillcast {
namespace {

constexpr std::size_t kHeaderBytes = 80;
// 12 bytes of normal, 36 of corners and 2 of attribute word.
constexpr std::size_t kFacetBytes = 50;

}  // namespace

// The cross product of b - a and c - a, worked in double. With a = (0,0,0), b = (0,0,1), c =
// (1,0,0) it gives (0,1,0), pointing up.
void FaceNormal(const float a[3], const float b[3], const float c[3], float normal[3]) noexcept {
  const double u[3] = {double{b[0]} - a[0], double{b[1]} - a[1], double{b[2]} - a[2]};
  const double v[3] = {double{c[0]} - a[0], double{c[1]} - a[1], double{c[2]} - a[2]};
  const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                       u[0] * v[1] - u[1] * v[0]};
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int i = 0; i < 3; ++i) {
    // A corner that is not finite gives the zero normal too, instead of NaN.
    normal[i] = length > 0 && std::isfinite(length) ? static_cast<float>(n[i] / length) : 0.0f;
  }
}

void StlMesh::WriteCount(OutputChannel& out, std::uint64_t facets) {
  char head[kHeaderBytes + 4] = {};
  const std::string text = "formula: " + formula_;
  // Cut at 80 bytes: after the 9 of "formula: " there is room for 71 of the formula. The count
  // therefore always starts at byte 80.
  std::memcpy(head, text.data(), std::min(text.size(), kHeaderBytes));
  PutU32(static_cast<std::uint32_t>(facets), head + kHeaderBytes);
  out.WriteBytes(head, sizeof head);
  out.CheckOutput();
}

void StlMesh::WriteHeader(OutputChannel& out, const MeshGrid&) {
  if (shape().counted_at_end()) {
    facet_spill_ = std::make_unique<SpillFile>("the facets", out.folder());
    return;
  }
  WriteCount(out, WholeGridTriangles());
}

namespace {

// The facet of the triangle whose corners' texts are a, b, c.
void PutFacet(std::string_view a, std::string_view b, std::string_view c, char* facet) noexcept {
  const std::string_view text[3] = {a, b, c};
  float corner[3][3];
  // The normal is taken from the stored floats, so it agrees with the corners a reader finds in
  // the facet.
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 3; ++i) corner[k][i] = GetFloat(text[k].data() + 4 * i);
  }
  float normal[3];
  FaceNormal(corner[0], corner[1], corner[2], normal);
  for (int i = 0; i < 3; ++i) PutFloat(normal[i], facet + 4 * i);
  // The corners' positions are the first twelve bytes of their texts.
  for (int k = 0; k < 3; ++k) std::memcpy(facet + 12 + 12 * k, text[k].data(), 12);
  facet[48] = facet[49] = 0;  // the attribute word
}

}  // namespace

std::size_t StlMesh::CellTextCapacity() const {
  return shape().numbered_by_place() ? 4 * kFacetBytes : 0;
}

// Needs the text of every point the fan names, not only of those new with this cell.
std::size_t StlMesh::PutCellText(const CellPoints& cell, char* out) const {
  for (const auto& t : kWholeCellFan) {
    PutFacet(cell.text[t[0]], cell.text[t[1]], cell.text[t[2]], out);
    out += kFacetBytes;
  }
  return 4 * kFacetBytes;
}

void StlMesh::WriteTriangle(OutputChannel& out, const std::uint64_t[3],
                            const std::string_view text[3]) {
  char facet[kFacetBytes];
  PutFacet(text[0], text[1], text[2], facet);
  if (facet_spill_) {
    facet_spill_->Append({facet, sizeof facet});
  } else {
    out.WriteBytes(facet, sizeof facet);
  }
}

void StlMesh::WriteTail(OutputChannel& out) {
  if (!facet_spill_) return;
  WriteCount(out, triangles());
  facet_spill_->CopyTo(out);
  out.CheckOutput();
}

std::uint64_t MinimumStlBytes(const MeshGrid& grid, int) {
  // 10 cells give 84 + 4 * 10 * 50 = 2084 bytes.
  return kHeaderBytes + 4 + 4 * grid.cells() * kFacetBytes;
}

}  // namespace hillcast
