// NAME.inc as POV-Ray's own height field: the corner heights of the grid as
// the 16-bit greyscale PNG NAME_h.png (written with libpng), one pixel per
// corner, the first row at z2 (POV-Ray's z = 1), and NAME declared as
//   height_field { png "NAME_h.png" smooth scale <XRange, H, ZRange> translate <x1, low, z1> }
// where low and H are the lowest height and the range of heights. A height
// is stored as round((y - low) / H x 65535): 65536 steps of H / 65535. The
// centres are not used (a height field has no centre points: POV-Ray cuts
// each square into two triangles). The heights wait in a nameless temporary
// file beside the output until the sweep has found their range.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "output/mesh_writer.h"

namespace hillcast {

class HeightFieldMesh final : public MeshWriter {
 public:
  HeightFieldMesh(std::string formula, std::string scene_name, std::string picture_file,
                  int decimals, MeshGrid grid, Extended x1, Extended z1, Extended x_range,
                  Extended z_range);
  ~HeightFieldMesh() override;

  void WriteHeader(OutputChannel& out, const MeshGrid& grid) override;
  // A corner's height (its 10 bytes); a centre's text is one byte, unused.
  void AppendPointText(const Vector3& vertex, const Vector3& normal, PointRole role,
                       PointPlace place, std::string* text) const override;
  void WriteCell(OutputChannel& out, const CellPoints& cell) override;
  void WriteClosing(OutputChannel& out) override;
  void WriteCompanion(OutputChannel& out) override;
  std::uint64_t VerticesWritten(std::uint64_t) const override;
  std::size_t TypicalPointBytes() const override { return sizeof(Extended); }
  std::size_t MostPointBytes() const override { return sizeof(Extended); }

  // "heights in 65536 steps of S": the quantisation, for the summary.
  std::string SummaryNote() const override;

 private:
  void StoreRow(const std::vector<double>& row);

  std::string formula_, scene_name_, picture_file_;
  int decimals_;
  MeshGrid grid_;
  Extended x1_, z1_, x_range_, z_range_;
  std::vector<double> low_edge_, high_edge_;  // the row edges of the cell row
  double lowest_ = 0, highest_ = 0;
  bool any_ = false;
  int heights_ = -1;          // the heights' nameless file, a row at a time
  std::uint64_t stored_ = 0;  // its bytes
};

std::uint64_t MinimumHeightFieldBytes(const MeshGrid& grid, int decimals);

}  // namespace hillcast
