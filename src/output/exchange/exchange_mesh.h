// What the exchange formats (OBJ, PLY, STL, glTF) share: the grid's points in
// mesh2's order (each corner and centre once, in the order the sweep meets
// them, Mesh2NewPoints), each numbered as it is written, and the four
// triangles of every cell fanned around its centre as in the POV-Ray
// formats. A point without value (--holes) is not written and takes no
// number, so the numbers of the points written stay consecutive and every
// face refers to points of the file; without holes they are mesh2's indices.
//
// These formats are right-handed with counter-clockwise front faces: the
// fan is wound counter-clockwise seen from above (+y), and the normals are
// the sampled ones reversed (UpwardNormal), which point down (their y is
// -4 XStep ZStep times the scale): the face a viewer shades is the upper one.
// The positions are those of mesh2, unchanged.
//
// A solid (--solid BASE) closes the surface down to the plane y = BASE: each
// corner on the grid's edge gets a point straight below it at BASE (written
// right after it), each edge segment a wall of two triangles, and at the end
// a bottom fanned from a point below the grid's centre to the ring of base
// points; every triangle faces outwards.
//
// A refined grid (--refine) comes as fans (WriteFan): each point is written
// when a fan first names it, so the numbers follow the fans' own. A refined
// solid writes its bottom's centre first (vertex 0), a point straight below
// every point on the grid's edge right after it, and with each fan's edge
// segments on the grid's edge their wall and the bottom's triangle to the
// centre: the walls follow the refined edge point for point, and of the edge
// only one number a point is held (to number the points after it).
#pragma once
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/mesh_writer.h"
#include "output/rim_numbers.h"

namespace hillcast {

// What an exchange file holds: the grid's cells, and how they come.
struct ExchangeShape {
  MeshGrid grid;
  bool holes = false;  // cells may be left out or cut (--holes)
  bool fans = false;   // the grid is refined, written as fans (WriteFan)
  // The plane a solid closes down to; none for the surface alone.
  std::optional<Extended> solid_base;
  // The grid's corners at (x1, z1) and (x2, z2): a refined solid's bottom
  // centre lies halfway between them.
  Extended x1 = 0, z1 = 0, x2 = 0, z2 = 0;

  // Whether the counts are known only once every face is written.
  bool counted_at_end() const noexcept { return holes || fans; }
  // Whether every point's number follows from its place in the grid
  // (ExchangeMesh::PlacedIndices): no holes, no fans, no walls.
  bool numbered_by_place() const noexcept { return !holes && !fans && !solid_base; }
};

class ExchangeMesh : public MeshWriter {
 public:
  explicit ExchangeMesh(const ExchangeShape& shape);

  void WriteCell(OutputChannel& out, const CellPoints& cell) final;
  void SkipCell(OutputChannel& out, const CellPoints& cell) final;
  bool WritesFans() const final { return shape_.fans; }
  // The ring's and the centre's first uses become vertices, in that order
  // (a solid's base point below one on the grid's edge right after it);
  // each edge of the ring a triangle, counter-clockwise seen from above.
  void WriteFan(OutputChannel& out, std::span<const FanPoint> ring, const FanPoint& centre) final;
  // A refined cell cut along the rim (--holes): its points' first uses
  // become vertices, its triangles are turned as a fan's.
  void WriteCutFan(OutputChannel& out, std::span<const FanPoint> points,
                   std::span<const FanTriangle> triangles) final;
  std::uint64_t FanVertices(std::uint64_t) const final { return VerticesWritten(0); }
  // A solid's bottom, then the format's own closing (WriteTail).
  void WriteClosing(OutputChannel& out) final;
  std::uint64_t VerticesWritten(std::uint64_t) const override { return vertices_; }
  std::uint64_t ClosingFaces() const override {
    return triangles_ - 4 * cells_ - cut_triangles_ - fan_triangles_;
  }

 protected:
  // The format's lines or bytes after the last face.
  virtual void WriteTail(OutputChannel& out) = 0;
  // A solid's point text: the point below the surface point of `text` at
  // `base`, its normal straight down; and the point halfway between two such
  // points.
  virtual std::string BaseText(std::string_view text, Extended base) const = 0;
  virtual std::string MidBaseText(std::string_view a, std::string_view b) const = 0;

  // The point's text (as AppendPointText made it) becomes vertex `index`.
  virtual void WriteVertex(OutputChannel& out, std::string_view text, std::uint64_t index) = 0;
  // One triangle, counter-clockwise seen from above: the numbers of its
  // points and their texts.
  virtual void WriteTriangle(OutputChannel& out, const std::uint64_t index[3],
                             const std::string_view text[3]) = 0;

  const MeshGrid& grid() const noexcept { return shape_.grid; }
  const ExchangeShape& shape() const noexcept { return shape_; }
  std::uint64_t vertices() const noexcept { return vertices_; }
  std::uint64_t triangles() const noexcept { return triangles_; }
  // The counts of a whole file without holes, which follow from the grid.
  std::uint64_t WholeGridVertices() const noexcept;
  std::uint64_t WholeGridTriangles() const noexcept;

  // Without holes and walls every point's number follows from its place in
  // the grid (mesh2's index): a format may then put its cells together on
  // the workers (CellTextCapacity) or write its faces from the grid alone.
  // The numbers of the cell's five samples:
  void PlacedIndices(const CellPoints& cell, std::uint64_t index[5]) const noexcept;
  // The points once the first `cells` cells are written, in sweep order.
  std::uint64_t PlacedVertices(std::uint64_t cells) const noexcept;
  // Every cell's four triangles in sweep order, each put as `face_bytes`
  // bytes by put(index, out) straight into the channel's buffer.
  void WritePlacedTriangles(OutputChannel& out, std::size_t face_bytes,
                            void (*put)(const std::uint64_t index[3], char* out)) const;

 private:
  struct BasePoint {
    std::uint64_t index = 0;
    std::string text;
  };
  void NumberNewPoints(OutputChannel& out, const CellPoints& cell, std::uint64_t index[5]);
  void AddBasePoint(OutputChannel& out, int j, int c, std::string_view text);
  void Triangle(OutputChannel& out, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                std::string_view ta, std::string_view tb, std::string_view tc);
  // The wall below the edge segment p -> q (the solid's inside on its left
  // seen from above).
  void Wall(OutputChannel& out, std::uint64_t p, std::uint64_t q, std::string_view tp,
            std::string_view tq, const BasePoint& bp, const BasePoint& bq);
  void WriteWalls(OutputChannel& out, const CellPoints& cell, const std::uint64_t index[5]);
  void WriteBottom(OutputChannel& out);
  // A fan point's number in the file, writing it (and its base point) on
  // its first use.
  std::uint64_t FanVertex(OutputChannel& out, const FanPoint& point);
  // A refined solid's bottom centre, vertex 0.
  void WriteBottomCentre(OutputChannel& out);
  // The wall below the refined edge segment p -> q and the bottom's
  // triangle below it.
  void WriteFanWall(OutputChannel& out, const FanPoint& p, std::uint64_t pi, const FanPoint& q,
                    std::uint64_t qi);
  // A cut cell's rim points not numbered yet, and its triangles.
  void WriteCut(OutputChannel& out, const CellPoints& cell, const std::uint64_t index[5]);

  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  ExchangeShape shape_;
  std::optional<Extended> base_;
  // The numbers of the corners on the cell row's low and high edges.
  std::vector<std::uint64_t> low_, high_;
  // A solid's base points below the edges at z1, z2 (by column) and x1, x2
  // (by row edge); the grid's four corners stand in two of them.
  std::vector<BasePoint> base_z1_, base_z2_, base_x1_, base_x2_;
  RimNumbers rims_;
  std::uint64_t vertices_ = 0, triangles_ = 0, cells_ = 0, cut_triangles_ = 0;
  std::uint64_t fan_triangles_ = 0;
  // A refined solid: the fan numbers of the points on the grid's edge, in
  // order, each followed in the file by its base point; so a fan point's
  // number in the file is its fan number, plus 1 for the bottom centre,
  // plus the base points written before it. The bottom centre's text.
  std::vector<std::uint64_t> lifted_;
  std::string bottom_centre_;
};

// The four triangles of a whole cell, counter-clockwise seen from above:
// around the centre, each edge from its second corner back to its first.
inline constexpr int kWholeCellFan[4][3] = {
    {CellPoints::kLowRight, CellPoints::kLowLeft, CellPoints::kCentre},
    {CellPoints::kHighRight, CellPoints::kLowRight, CellPoints::kCentre},
    {CellPoints::kHighLeft, CellPoints::kHighRight, CellPoints::kCentre},
    {CellPoints::kLowLeft, CellPoints::kHighLeft, CellPoints::kCentre}};

// The sampled normal reversed, pointing up; 0 - v keeps every zero positive.
inline Vector3 UpwardNormal(const Vector3& n) noexcept {
  return {0.0L - n.x, 0.0L - n.y, 0.0L - n.z};
}

// Little-endian binary fields, as PLY, STL and glTF store them. Inline: the
// writer thread reads and puts several per triangle, and inlined the byte
// loops become single loads and stores.
inline void PutU32(std::uint32_t v, char* out) noexcept {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutFloat(float v, char* out) noexcept { PutU32(std::bit_cast<std::uint32_t>(v), out); }
inline float GetFloat(const char* in) noexcept {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  return std::bit_cast<float>(v);
}

// The binary text of a point: its position and its unit normal, six
// little-endian floats.
inline constexpr std::size_t kBinaryPointBytes = 24;
void AppendBinaryPoint(const Vector3& vertex, const Vector3& normal, std::string* text);
// The binary texts of the points the cell brings (Mesh2NewPoints), one after
// the other as WriteCell writes them; returns the bytes put, at most 5 points'.
std::size_t PutNewBinaryPoints(const CellPoints& cell, char* out) noexcept;
// A solid's points in the binary formats (ExchangeMesh::BaseText, MidBaseText).
std::string BinaryBasePoint(std::string_view text, Extended base);
std::string BinaryMidPoint(std::string_view a, std::string_view b);

// The base of the binary formats (PLY, STL, glTF): their point texts are the
// binary points above, and so are a solid's extra points.
class BinaryExchangeMesh : public ExchangeMesh {
 public:
  using ExchangeMesh::ExchangeMesh;

  void AppendPointText(const Vector3& vertex, const Vector3& normal, PointRole, PointPlace,
                       std::string* text) const final {
    AppendBinaryPoint(vertex, normal, text);
  }
  std::size_t TypicalPointBytes() const final { return kBinaryPointBytes; }
  std::size_t MostPointBytes() const final { return kBinaryPointBytes; }
  Extended StoredHeight(Extended y) const final { return static_cast<float>(y); }

 protected:
  std::string BaseText(std::string_view text, Extended base) const final {
    return BinaryBasePoint(text, base);
  }
  std::string MidBaseText(std::string_view a, std::string_view b) const final {
    return BinaryMidPoint(a, b);
  }
};

}  // namespace hillcast
