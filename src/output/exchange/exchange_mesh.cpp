#include "output/exchange/exchange_mesh.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "common/break_signals.h"
#include "output/numbers/point_text.h"
#include "output/povray/mesh2_file.h"

namespace hillcast {

ExchangeMesh::ExchangeMesh(const ExchangeShape& shape)
    : shape_(shape),
      base_(shape.solid_base),
      low_(static_cast<std::size_t>(shape.grid.columns) + 1, kNone),
      high_(static_cast<std::size_t>(shape.grid.columns) + 1, kNone),
      rims_(shape.grid.columns) {
  if (!base_ || shape.fans) return;
  base_z1_.resize(static_cast<std::size_t>(shape.grid.columns) + 1);
  base_z2_.resize(static_cast<std::size_t>(shape.grid.columns) + 1);
  base_x1_.resize(static_cast<std::size_t>(shape.grid.rows) + 1);
  base_x2_.resize(static_cast<std::size_t>(shape.grid.rows) + 1);
}

std::uint64_t ExchangeMesh::WholeGridVertices() const noexcept {
  if (grid().cells() == 0) return 0;  // z1 = z2: not a point
  const auto columns = static_cast<std::uint64_t>(grid().columns);
  const auto rows = static_cast<std::uint64_t>(grid().rows);
  const std::uint64_t ring = base_ ? 2 * (columns + rows) + 1 : 0;
  return Mesh2VertexCount(columns, rows) + ring;
}

std::uint64_t ExchangeMesh::WholeGridTriangles() const noexcept {
  const auto ring = 2 * static_cast<std::uint64_t>(grid().columns + grid().rows);
  return 4 * grid().cells() + (base_ && grid().cells() > 0 ? 3 * ring : 0);
}

void ExchangeMesh::PlacedIndices(const CellPoints& cell, std::uint64_t index[5]) const noexcept {
  const auto columns = static_cast<std::uint64_t>(grid().columns);
  const auto r = static_cast<std::uint64_t>(cell.row), c = static_cast<std::uint64_t>(cell.column);
  index[CellPoints::kLowLeft] = Mesh2CornerIndex(columns, r, c);
  index[CellPoints::kLowRight] = Mesh2CornerIndex(columns, r, c + 1);
  index[CellPoints::kHighLeft] = Mesh2CornerIndex(columns, r + 1, c);
  index[CellPoints::kHighRight] = Mesh2CornerIndex(columns, r + 1, c + 1);
  index[CellPoints::kCentre] = Mesh2CentreIndex(columns, r, c);
}

// Up to the last cell's centre, the last point each cell brings.
std::uint64_t ExchangeMesh::PlacedVertices(std::uint64_t cells) const noexcept {
  if (cells == 0) return 0;
  const auto columns = static_cast<std::uint64_t>(grid().columns);
  return Mesh2CentreIndex(columns, (cells - 1) / columns, (cells - 1) % columns) + 1;
}

// Put in place in the channel's buffer, a run of cells at a time.
void ExchangeMesh::WritePlacedTriangles(OutputChannel& out, std::size_t face_bytes,
                                        void (*put)(const std::uint64_t index[3],
                                                    char* out)) const {
  constexpr int kCellsAtOnce = 1024;
  std::vector<char> spare;  // where the channel offers no room (it has failed)
  CellPoints cell;
  for (cell.row = 0; cell.row < grid().rows; ++cell.row) {
    for (int first = 0; first < grid().columns; first += kCellsAtOnce) {
      const int last = std::min(grid().columns, first + kCellsAtOnce);
      const std::size_t size = static_cast<std::size_t>(last - first) * 4 * face_bytes;
      char* room = out.Reserve(size);
      if (room == nullptr) {
        spare.resize(size);
        room = spare.data();
      }
      char* at = room;
      for (cell.column = first; cell.column < last; ++cell.column) {
        std::uint64_t index[5];
        PlacedIndices(cell, index);
        for (const auto& t : kWholeCellFan) {
          const std::uint64_t face[3] = {index[t[0]], index[t[1]], index[t[2]]};
          put(face, at);
          at += face_bytes;
        }
      }
      if (room == spare.data()) {
        out.WriteBytes(room, size);
      } else {
        out.Commit(size);
      }
    }
    out.CheckOutput();
    ThrowIfStopped();  // a row of the largest grid is a few MB
  }
}

// The corner (j, c) on the grid's edge, just written from `text`, gets its
// point at the base.
void ExchangeMesh::AddBasePoint(OutputChannel& out, int j, int c, std::string_view text) {
  const bool z1 = j == 0, z2 = j == grid().rows, x1 = c == 0, x2 = c == grid().columns;
  if (!z1 && !z2 && !x1 && !x2) return;
  BasePoint point{vertices_, BaseText(text, *base_)};
  WriteVertex(out, point.text, vertices_++);
  const auto cs = static_cast<std::size_t>(c), js = static_cast<std::size_t>(j);
  if (z1) base_z1_[cs] = point;
  if (z2) base_z2_[cs] = point;
  if (x1) base_x1_[js] = point;
  if (x2) base_x2_[js] = point;
}

// index[s] receives the number of the cell's sample s (kNone: no value).
void ExchangeMesh::NumberNewPoints(OutputChannel& out, const CellPoints& cell,
                                   std::uint64_t index[5]) {
  const auto c = static_cast<std::size_t>(cell.column);
  if (c == 0 && cell.row > 0) low_.swap(high_);  // the last row's high edge is this one's low
  int samples[5];
  const int count = Mesh2NewPoints(static_cast<std::uint64_t>(cell.row),
                                   static_cast<std::uint64_t>(cell.column), samples);
  std::uint64_t* slot[5] = {&low_[c], &low_[c + 1], &high_[c], &high_[c + 1], &index[4]};
  for (int i = 0; i < count; ++i) {
    const int s = samples[i];
    if (cell.text[s].empty()) {
      *slot[s] = kNone;
      continue;
    }
    *slot[s] = vertices_;
    WriteVertex(out, cell.text[s], vertices_++);
    if (base_ && s != CellPoints::kCentre) {
      AddBasePoint(out, cell.row + s / 2, cell.column + s % 2, cell.text[s]);
    }
  }
  for (int s = 0; s < 4; ++s) index[s] = *slot[s];
}

void ExchangeMesh::Triangle(OutputChannel& out, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                            std::string_view ta, std::string_view tb, std::string_view tc) {
  const std::uint64_t index[3] = {a, b, c};
  const std::string_view texts[3] = {ta, tb, tc};
  WriteTriangle(out, index, texts);
  ++triangles_;
}

void ExchangeMesh::Wall(OutputChannel& out, std::uint64_t p, std::uint64_t q, std::string_view tp,
                        std::string_view tq, const BasePoint& bp, const BasePoint& bq) {
  Triangle(out, p, q, bp.index, tp, tq, bp.text);
  Triangle(out, q, bq.index, bp.index, tq, bq.text, bp.text);
}

// The ring runs along z1 towards x2, along x2 towards z2, back along z2 and
// along x1; a wall's triangles (p, q, p') and (q, q', p') then face out.
void ExchangeMesh::WriteWalls(OutputChannel& out, const CellPoints& cell,
                              const std::uint64_t index[5]) {
  const auto c = static_cast<std::size_t>(cell.column), r = static_cast<std::size_t>(cell.row);
  const std::string_view* t = cell.text;
  using P = CellPoints;
  if (cell.row == 0) {
    Wall(out, index[P::kLowLeft], index[P::kLowRight], t[P::kLowLeft], t[P::kLowRight], base_z1_[c],
         base_z1_[c + 1]);
  }
  if (cell.column == grid().columns - 1) {
    Wall(out, index[P::kLowRight], index[P::kHighRight], t[P::kLowRight], t[P::kHighRight],
         base_x2_[r], base_x2_[r + 1]);
  }
  if (cell.row == grid().rows - 1) {
    Wall(out, index[P::kHighRight], index[P::kHighLeft], t[P::kHighRight], t[P::kHighLeft],
         base_z2_[c + 1], base_z2_[c]);
  }
  if (cell.column == 0) {
    Wall(out, index[P::kHighLeft], index[P::kLowLeft], t[P::kHighLeft], t[P::kLowLeft],
         base_x1_[r + 1], base_x1_[r]);
  }
}

// Fanned from the point below the centre, facing down.
void ExchangeMesh::WriteBottom(OutputChannel& out) {
  std::vector<const BasePoint*> ring;
  for (const BasePoint& p : base_z1_) ring.push_back(&p);
  for (std::size_t j = 1; j < base_x2_.size(); ++j) ring.push_back(&base_x2_[j]);
  for (std::size_t c = base_z2_.size() - 1; c-- > 0;) ring.push_back(&base_z2_[c]);
  for (std::size_t j = base_x1_.size() - 1; j-- > 1;) ring.push_back(&base_x1_[j]);
  const BasePoint centre{vertices_, MidBaseText(base_z1_.front().text, base_z2_.back().text)};
  WriteVertex(out, centre.text, vertices_++);
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const BasePoint& a = *ring[i];
    const BasePoint& b = *ring[(i + 1) % ring.size()];
    Triangle(out, centre.index, a.index, b.index, centre.text, a.text, b.text);
  }
}

void ExchangeMesh::WriteCut(OutputChannel& out, const CellPoints& cell,
                            const std::uint64_t samples[5]) {
  const CellCut& cut = *cell.cut;
  std::uint64_t index[5 + CellCut::kMaxRim];
  for (int s = 0; s < 5; ++s) index[s] = samples[s];
  for (int k = 0; k < cut.rim_count; ++k) {
    index[5 + k] = rims_.Number(cell, k, [&](int i) {
      WriteVertex(out, cut.rim_text[i], vertices_);
      return vertices_++;
    });
  }
  // The cut's triangles are wound as the POV-Ray fan: reversed here.
  for (int t = 0; t < cut.triangle_count; ++t) {
    const std::uint8_t* v = cut.triangle[t];
    Triangle(out, index[v[1]], index[v[0]], index[v[2]], cell.PointText(v[1]), cell.PointText(v[0]),
             cell.PointText(v[2]));
  }
  cut_triangles_ += static_cast<std::uint64_t>(cut.triangle_count);
}

void ExchangeMesh::WriteCell(OutputChannel& out, const CellPoints& cell) {
  std::uint64_t index[5];
  NumberNewPoints(out, cell, index);
  if (cell.cut) return WriteCut(out, cell, index);
  for (const auto& t : kWholeCellFan) {
    Triangle(out, index[t[0]], index[t[1]], index[t[2]], cell.text[t[0]], cell.text[t[1]],
             cell.text[t[2]]);
  }
  ++cells_;
  if (base_) WriteWalls(out, cell, index);
}

void ExchangeMesh::WriteBottomCentre(OutputChannel& out) {
  // The grid's two far corners as the sweep's points would have them, their
  // base points and the point halfway between, as the plain grid's bottom
  // centre is made.
  const ExchangeShape& s = shape_;
  std::string low, high;
  AppendPointText({s.x1, *base_, s.z1}, {0, 1, 0}, PointRole::kCorner, {0, 0}, &low);
  AppendPointText({s.x2, *base_, s.z2}, {0, 1, 0}, PointRole::kCorner,
                  {grid().columns, grid().rows}, &high);
  bottom_centre_ = MidBaseText(BaseText(low, *base_), BaseText(high, *base_));
  WriteVertex(out, bottom_centre_, vertices_++);
}

std::uint64_t ExchangeMesh::FanVertex(OutputChannel& out, const FanPoint& point) {
  if (!point.first_use) {
    if (!base_) return point.index;
    const auto before = std::lower_bound(lifted_.begin(), lifted_.end(), point.index);
    return point.index + 1 + static_cast<std::uint64_t>(before - lifted_.begin());
  }
  const std::uint64_t index = vertices_;
  WriteVertex(out, point.text, vertices_++);
  if (base_ && point.edges != 0) {
    WriteVertex(out, BaseText(point.text, *base_), vertices_++);
    lifted_.push_back(point.index);
  }
  return index;
}

// The base points are the next vertices after their surface points; the
// segment runs along the ring of the solid's edge (as in WriteWalls), so
// the wall and the bottom's triangle (centre, p', q') face out.
void ExchangeMesh::WriteFanWall(OutputChannel& out, const FanPoint& p, std::uint64_t pi,
                                const FanPoint& q, std::uint64_t qi) {
  const BasePoint bp{pi + 1, BaseText(p.text, *base_)};
  const BasePoint bq{qi + 1, BaseText(q.text, *base_)};
  Wall(out, pi, qi, p.text, q.text, bp, bq);
  Triangle(out, 0, bp.index, bq.index, bottom_centre_, bp.text, bq.text);
}

void ExchangeMesh::WriteFan(OutputChannel& out, std::span<const FanPoint> ring,
                            const FanPoint& centre) {
  if (base_ && vertices_ == 0) WriteBottomCentre(out);
  constexpr std::size_t kMostRing = 8;  // four corners and four edge midpoints
  std::uint64_t index[kMostRing];
  const std::size_t n = std::min(ring.size(), kMostRing);
  for (std::size_t i = 0; i < n; ++i) index[i] = FanVertex(out, ring[i]);
  const std::uint64_t middle = FanVertex(out, centre);
  // Each edge from its second point back to its first, as WriteCell.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = (i + 1) % n;
    Triangle(out, index[next], index[i], middle, ring[next].text, ring[i].text, centre.text);
  }
  fan_triangles_ += n;
  if (!base_) return;
  // An edge of the ring with both ends on one of the grid's edges lies on it.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = (i + 1) % n;
    if ((ring[i].edges & ring[next].edges) != 0) {
      WriteFanWall(out, ring[i], index[i], ring[next], index[next]);
    }
  }
}

void ExchangeMesh::WriteCutFan(OutputChannel& out, std::span<const FanPoint> points,
                               std::span<const FanTriangle> triangles) {
  constexpr std::size_t kMostPoints = 5 + CellCut::kMaxRim;
  std::uint64_t index[kMostPoints];
  const std::size_t n = std::min(points.size(), kMostPoints);
  for (std::size_t i = 0; i < n; ++i) index[i] = FanVertex(out, points[i]);
  // Wound as the POV-Ray fan: reversed here, as in WriteCut.
  for (const FanTriangle& t : triangles) {
    Triangle(out, index[t[1]], index[t[0]], index[t[2]], points[t[1]].text, points[t[0]].text,
             points[t[2]].text);
  }
  fan_triangles_ += triangles.size();
}

void ExchangeMesh::SkipCell(OutputChannel& out, const CellPoints& cell) {
  std::uint64_t index[5];
  NumberNewPoints(out, cell, index);
}

void ExchangeMesh::WriteClosing(OutputChannel& out) {
  if (base_ && cells_ > 0) WriteBottom(out);
  WriteTail(out);
}

void AppendBinaryPoint(const Vector3& vertex, const Vector3& normal, std::string* text) {
  // A normal without direction (a degenerate grid) is taken as straight up,
  // as the formats want normals of length 1.
  Vector3 n = UnitLength(UpwardNormal(normal));
  if (n.x == 0 && n.y == 0 && n.z == 0) n.y = 1;
  const Extended values[6] = {vertex.x, vertex.y, vertex.z, n.x, n.y, n.z};
  char bytes[kBinaryPointBytes];
  for (int i = 0; i < 6; ++i) PutFloat(static_cast<float>(values[i]), bytes + 4 * i);
  text->append(bytes, sizeof bytes);
}

std::size_t PutNewBinaryPoints(const CellPoints& cell, char* out) noexcept {
  int samples[5];
  const int count = Mesh2NewPoints(static_cast<std::uint64_t>(cell.row),
                                   static_cast<std::uint64_t>(cell.column), samples);
  for (int i = 0; i < count; ++i) {
    std::memcpy(out + i * kBinaryPointBytes, cell.text[samples[i]].data(), kBinaryPointBytes);
  }
  return static_cast<std::size_t>(count) * kBinaryPointBytes;
}

namespace {

std::string BinaryPoint(float x, float y, float z) {
  const float values[6] = {x, y, z, 0.0f, -1.0f, 0.0f};  // the normal straight down
  char bytes[kBinaryPointBytes];
  for (int i = 0; i < 6; ++i) PutFloat(values[i], bytes + 4 * i);
  return std::string(bytes, sizeof bytes);
}

}  // namespace

std::string BinaryBasePoint(std::string_view text, Extended base) {
  return BinaryPoint(GetFloat(text.data()), static_cast<float>(base), GetFloat(text.data() + 8));
}

std::string BinaryMidPoint(std::string_view a, std::string_view b) {
  const auto mid = [&](int at) {
    return static_cast<float>((double{GetFloat(a.data() + at)} + GetFloat(b.data() + at)) / 2);
  };
  return BinaryPoint(mid(0), GetFloat(a.data() + 4), mid(8));
}

}  // namespace hillcast
