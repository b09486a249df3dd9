// The include file as a mesh2 (mesh2_file.h has the layout): the vertices
// stream into the file, the normals and the faces into spill files that are
// copied in after them at the end.
#pragma once
#include <memory>
#include <string>

#include "output/files/spill_file.h"
#include "output/mesh_writer.h"
#include "output/numbers/point_text.h"
#include "output/rim_numbers.h"

namespace hillcast {

class Mesh2Mesh final : public MeshWriter {
 public:
  // cut_cells: cells may come cut along the rim (--holes); their rim points
  // are numbered after the grid's points, so the count is known only at the
  // end and the vertices wait in a spill file as well. fans: the grid is
  // refined (WriteFan), and the vertices wait in a spill file for the same
  // reason; its cut cells come as fans too (WriteCutFan), their rim points
  // numbered as every other point, so cut_cells then changes nothing.
  Mesh2Mesh(std::string formula, std::string scene_name, int decimals, NormalLength normals,
            MeshGrid grid, bool cut_cells = false, bool fans = false)
      : formula_(std::move(formula)),
        scene_name_(std::move(scene_name)),
        decimals_(decimals),
        normals_(normals),
        grid_(grid),
        cut_cells_(cut_cells && !fans),
        fans_(fans),
        rims_(grid.columns) {}

  void WriteHeader(OutputChannel& out, const MeshGrid& grid) override;
  // The vertex's entry line followed by the normal's; a centre's text goes
  // on with its cell's four face lines, formatted here on the workers.
  void AppendPointText(const Vector3& vertex, const Vector3& normal, PointRole role,
                       PointPlace place, std::string* text) const override;
  void WriteCell(OutputChannel& out, const CellPoints& cell) override;
  void SkipCell(OutputChannel& out, const CellPoints& cell) override;
  void WriteClosing(OutputChannel& out) override;
  // The ring's and the centre's first uses become vertex entries, in that
  // order; each edge of the ring a face.
  bool WritesFans() const override { return fans_; }
  bool FanRepeatsPoints() const override { return false; }
  void WriteFan(OutputChannel& out, std::span<const FanPoint> ring,
                const FanPoint& centre) override;
  // The points' first uses become vertex entries, in the order given; each
  // triangle a face.
  void WriteCutFan(OutputChannel& out, std::span<const FanPoint> points,
                   std::span<const FanTriangle> triangles) override;
  std::uint64_t FanVertices(std::uint64_t) const override { return vertices_; }
  std::size_t TypicalPointBytes() const override;
  std::size_t MostPointBytes() const override;
  // Every grid point, those that hold the place of a point without value
  // too, and the rim points.
  std::uint64_t VerticesWritten(std::uint64_t) const override { return vertices_ + rim_points_; }

 private:
  // Writes the points cell brings that no earlier cell had.
  void WriteNewPoints(OutputChannel& out, const CellPoints& cell);
  // A cut cell's rim points not written yet, and its faces.
  void WriteCut(const CellPoints& cell);
  void WriteVertexLine(OutputChannel& out, std::string_view line);
  // A fan point's vertex and normal entries on its first use.
  void AddFanPoint(const FanPoint& p);

  std::string formula_, scene_name_;
  int decimals_;
  NormalLength normals_;
  MeshGrid grid_;
  bool cut_cells_;
  bool fans_;
  RimNumbers rims_;
  std::uint64_t vertices_ = 0, faces_ = 0, rim_points_ = 0;
  std::unique_ptr<SpillFile> normal_spill_, face_spill_;
  // With cut cells: the grid's vertices, and the rim points' vertices and normals.
  std::unique_ptr<SpillFile> vertex_spill_, rim_vertex_spill_, rim_normal_spill_;
};

}  // namespace hillcast
