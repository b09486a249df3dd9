#include "output/povray/union_mesh.h"

#include <algorithm>
#include <cstring>

#include "output/numbers/point_text.h"
#include "output/povray/line_writer.h"

namespace hillcast {
namespace {

// The four records of a cell, each made of four copies in whole chunks of
// kPointTextSlack, which the slack behind the texts and the room reserved in
// the buffer allow.
// A record's head and joins take less than 64 bytes.
constexpr std::size_t kRecordCapacity = 3 * kPointTextCapacity + 64;
constexpr std::size_t kCellTextCapacity = 4 * (kRecordCapacity + 3 * kPointTextSlack);

std::size_t CopyInChunks(char* out, const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; i += kPointTextSlack) {
    std::memcpy(out + i, text + i, kPointTextSlack);
  }
  return size;
}

std::size_t CopyInChunks(char* out, std::string_view text) {
  return CopyInChunks(out, text.data(), text.size());
}

std::size_t WriteCellText(const CellPoints& cell, char* out) {
  static constexpr char kHead[2 * kPointTextSlack] = "\tsmooth_triangle\r\n\t{\r\n\t\t";
  static_assert(kRecordHead.size() < sizeof kHead);
  constexpr int kFan[4][2] = {{CellPoints::kLowLeft, CellPoints::kLowRight},
                              {CellPoints::kLowRight, CellPoints::kHighRight},
                              {CellPoints::kHighRight, CellPoints::kHighLeft},
                              {CellPoints::kHighLeft, CellPoints::kLowLeft}};
  std::size_t n = 0;
  for (const auto& edge : kFan) {
    n += CopyInChunks(out + n, kHead, kRecordHead.size());
    n += CopyInChunks(out + n, cell.text[edge[0]]);
    n += CopyInChunks(out + n, cell.text[edge[1]]);
    n += CopyInChunks(out + n, cell.text[CellPoints::kCentre]);
  }
  return n;
}

// A point text without its join: the vertex and normal alone.
std::string_view PointBody(std::string_view text) {
  for (const std::string_view join : {kCornerJoin, kRecordTail}) {
    if (text.ends_with(join)) return text.substr(0, text.size() - join.size());
  }
  return text;
}

std::size_t Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return text.size();
}

// A cut cell's records, one for each triangle of its defined part. Cut
// cells are few: plain copies.
std::size_t WriteCutText(const CellPoints& cell, char* out) {
  std::size_t n = 0;
  for (int t = 0; t < cell.cut->triangle_count; ++t) {
    n += Put(out + n, kRecordHead);
    for (int i = 0; i < 3; ++i) {
      n += Put(out + n, PointBody(cell.PointText(cell.cut->triangle[t][i])));
      n += Put(out + n, i < 2 ? kCornerJoin : kRecordTail);
    }
  }
  return n;
}

std::size_t CellText(const CellPoints& cell, char* out) {
  return cell.cut ? WriteCutText(cell, out) : WriteCellText(cell, out);
}

}  // namespace

void UnionMesh::WriteHeader(OutputChannel& out, const MeshGrid&) {
  WriteFileHead(out, formula_);
  WriteCheckedLine(out);
  WriteCheckedLine(out, {"#declare ", scene_name_, "="});
  WriteCheckedLine(out, {"union"});
  WriteCheckedLine(out, {"{"});
}

void UnionMesh::AppendPointText(const Vector3& vertex, const Vector3& normal, PointRole role,
                                PointPlace, std::string* text) const {
  char point[kPointTextCapacity];
  text->append(point, FormatPointText(vertex, normal, decimals_, point, normals_));
  *text += role == PointRole::kCorner ? kCornerJoin : kRecordTail;
}

// The records are written in place in the channel's buffer.
void UnionMesh::WriteCell(OutputChannel& out, const CellPoints& cell) {
  const std::size_t capacity = CellTextCapacity();
  if (char* room = out.Reserve(capacity)) {
    out.Commit(CellText(cell, room));
    return;
  }
  char text[2 * kCellTextCapacity];  // the channel has failed or cannot offer room
  out.WriteBytes(text, CellText(cell, text));
}

// Each record is written in whole chunks: the room covers what they write
// past the end.
// A cut cell's triangles are at most twice a whole cell's.
std::size_t UnionMesh::CellTextCapacity() const {
  return cut_cells_ ? 2 * kCellTextCapacity : kCellTextCapacity;
}

std::size_t UnionMesh::PutCellText(const CellPoints& cell, char* out) const {
  return CellText(cell, out);
}

void UnionMesh::WriteFan(OutputChannel& out, std::span<const FanPoint> ring,
                         const FanPoint& centre) {
  for (std::size_t i = 0; i < ring.size(); ++i) {
    out.WriteString(kRecordHead);
    out.WriteString(ring[i].text);
    out.WriteString(ring[(i + 1) % ring.size()].text);
    out.WriteString(centre.text);
  }
}

void UnionMesh::WriteCutFan(OutputChannel& out, std::span<const FanPoint> points,
                            std::span<const FanTriangle> triangles) {
  for (const FanTriangle& t : triangles) {
    out.WriteString(kRecordHead);
    for (std::size_t i = 0; i < 3; ++i) {
      out.WriteString(PointBody(points[t[i]].text));
      out.WriteString(i < 2 ? kCornerJoin : kRecordTail);
    }
  }
}

void UnionMesh::WriteClosing(OutputChannel& out) { WriteCheckedLine(out, {"}"}); }

// Every number at its shortest, "0.00", and 100 bytes for the fixed lines.
std::uint64_t MinimumUnionBytes(const MeshGrid& grid, int decimals) {
  const std::uint64_t number = 2 + static_cast<std::uint64_t>(decimals);
  const std::uint64_t triple = 1 + 3 * number + 2 * 2 + 1;  // "<n, n, n>"
  const std::uint64_t point = 2 * triple + 2;               // "<...>, <...>"
  const std::uint64_t record =
      kRecordHead.size() + 3 * point + 2 * kCornerJoin.size() + kRecordTail.size();
  return 100 + grid.cells() * 4 * record;
}

// Six numbers of a few digits before the point.
std::size_t UnionMesh::TypicalPointBytes() const {
  return 8 + 6 * (static_cast<std::size_t>(decimals_) + 5);
}

std::size_t UnionMesh::MostPointBytes() const {
  return kPointTextCapacity + std::max(kCornerJoin.size(), kRecordTail.size());
}

}  // namespace hillcast
