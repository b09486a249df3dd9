// The include file as a union of smooth triangles: six header lines, four
// six-line smooth_triangle records per cell fanned around its centre, the
// closing line. The format the form writes.
#pragma once
#include <string>
#include <string_view>

#include "output/mesh_writer.h"
#include "output/numbers/point_text.h"

namespace hillcast {

// A record for the samples a, b, c is kRecordHead, a's vertex and normal,
// kCornerJoin, b's, kCornerJoin, c's, kRecordTail.
inline constexpr std::string_view kRecordHead = "\tsmooth_triangle\r\n\t{\r\n\t\t";
inline constexpr std::string_view kCornerJoin = ",\r\n\t\t";
inline constexpr std::string_view kRecordTail = "\r\n\t}\r\n";

class UnionMesh final : public MeshWriter {
 public:
  // cut_cells: cells may come cut along the rim (--holes), whose records
  // take up to twice a whole cell's room.
  UnionMesh(std::string formula, std::string scene_name, int decimals,
            NormalLength normals = NormalLength::kAsComputed, bool cut_cells = false)
      : formula_(std::move(formula)),
        scene_name_(std::move(scene_name)),
        decimals_(decimals),
        normals_(normals),
        cut_cells_(cut_cells) {}

  void WriteHeader(OutputChannel& out, const MeshGrid& grid) override;
  // The vertex and normal, followed by what comes after them in a record:
  // a corner always comes first or second (kCornerJoin), the centre last
  // (kRecordTail); a rim point as a corner (a cut cell's records put each
  // point's own join).
  void AppendPointText(const Vector3& vertex, const Vector3& normal, PointRole role,
                       PointPlace place, std::string* text) const override;
  void WriteCell(OutputChannel& out, const CellPoints& cell) override;
  std::size_t CellTextCapacity() const override;
  std::size_t PutCellText(const CellPoints& cell, char* out) const override;
  void WriteClosing(OutputChannel& out) override;
  // A record for each edge of the ring, the centre last: the corners' texts
  // end in kCornerJoin and the centre's in kRecordTail, as in a plain cell.
  bool WritesFans() const override { return true; }
  void WriteFan(OutputChannel& out, std::span<const FanPoint> ring,
                const FanPoint& centre) override;
  // A record for each triangle, the points' joins put as a cut cell's are.
  void WriteCutFan(OutputChannel& out, std::span<const FanPoint> points,
                   std::span<const FanTriangle> triangles) override;
  std::size_t TypicalPointBytes() const override;
  std::size_t MostPointBytes() const override;
  // Three for every smooth triangle: the union shares none. `cells` are
  // whole cells; a cut cell's come with its triangles (RimVertices).
  std::uint64_t VerticesWritten(std::uint64_t cells) const override { return 12 * cells; }
  std::uint64_t CutVertices(std::uint64_t triangles) const override { return 3 * triangles; }

 private:
  std::string formula_, scene_name_;
  int decimals_;
  NormalLength normals_;
  bool cut_cells_;
};

// The fewest bytes of the union's file of the grid at these decimals.
std::uint64_t MinimumUnionBytes(const MeshGrid& grid, int decimals);

}  // namespace hillcast
