/*
 * Turns the sweep's cells or fans into the blocks of a mesh2, in one of three ways fixed at
 * construction. On a plain grid the vertices go straight to the output; with cut cells or fans
 * they are spilled until WriteClosing knows their count. WriteHeader opens the spill files and
 * must come before any cell or fan, and WriteClosing joins them in block order. Point texts are
 * formatted ahead by AppendPointText and taken apart again by Split, so the two must agree on the
 * order of lines.
 */
#include "output/povray/mesh2_mesh.h"

#include <string_view>

#include "output/povray/mesh2_file.h"
#include "output/povray/union_mesh.h"

namespace hillcast {

namespace {

// A point's text: its vertex line, its normal line, then (a centre's) the
// face lines of its cell.
struct PointLines {
  std::string_view vertex, normal, faces;
};
// Cuts after the first and the second line feed; what remains is the face lines, empty for a
// corner. The parts are views into text and last only as long as it does.
PointLines Split(std::string_view text) {
  const std::size_t vertex_end = text.find('\n') + 1;
  const std::size_t normal_end = text.find('\n', vertex_end) + 1;
  return {text.substr(0, vertex_end), text.substr(vertex_end, normal_end - vertex_end),
          text.substr(normal_end)};
}

}  // namespace

void Mesh2Mesh::WriteHeader(OutputChannel& out, const MeshGrid& grid) {
  if (grid.cells() == 0) {
    // POV-Ray refuses a mesh2 without vertices: a grid without cells is the
    // empty union, as in the union format.
    UnionMesh(formula_, scene_name_, decimals_).WriteHeader(out, grid);
    return;
  }
  // The constructor clears cut_cells_ when fans_ is set, so at most one of the two holds from here
  // on.
  if (cut_cells_ || fans_) {
    WriteMesh2HeadLines(out, formula_, scene_name_);
    vertex_spill_ = std::make_unique<SpillFile>("the vertices", out.folder());
  }
  if (cut_cells_) {
    // The full grid count is fixed now because the first rim point takes this number. With fans
    // vertices_ starts at 0 instead and grows with each point added.
    vertices_ = Mesh2VertexCount(grid.columns, grid.rows);
    rim_vertex_spill_ = std::make_unique<SpillFile>("the rim's vertices", out.folder());
    rim_normal_spill_ = std::make_unique<SpillFile>("the rim's normals", out.folder());
  } else if (!fans_) {
    vertices_ = Mesh2VertexCount(grid.columns, grid.rows);
    WriteMesh2Head(out, formula_, scene_name_, vertices_);
  }
  normal_spill_ = std::make_unique<SpillFile>("the normals", out.folder());
  face_spill_ = std::make_unique<SpillFile>("the faces", out.folder());
}

void Mesh2Mesh::WriteVertexLine(OutputChannel& out, std::string_view line) {
  if (vertex_spill_) {
    vertex_spill_->Append(line);
  } else {
    out.WriteBytes(line.data(), line.size());
  }
}

void Mesh2Mesh::AppendPointText(const Vector3& vertex, const Vector3& normal, PointRole role,
                                PointPlace place, std::string* text) const {
  char entry[kMesh2EntryCapacity];
  text->append(entry, FormatMesh2Vertex(vertex, decimals_, entry));
  text->append(entry, FormatMesh2Normal(normal, decimals_, normals_, entry));
  // A fan's faces need indices that are known only in WriteFan or WriteCutFan, so its centre
  // carries no face lines. On a plain grid they follow from the cell's place.
  if (role != PointRole::kCentre || fans_) return;
  char faces[kMesh2CellCapacity];
  text->append(faces, FormatMesh2Cell(static_cast<std::uint64_t>(grid_.columns),
                                      static_cast<std::uint64_t>(place.row),
                                      static_cast<std::uint64_t>(place.column), faces));
}

void Mesh2Mesh::WriteNewPoints(OutputChannel& out, const CellPoints& cell) {
  int samples[5];
  const int count = Mesh2NewPoints(static_cast<std::uint64_t>(cell.row),
                                   static_cast<std::uint64_t>(cell.column), samples);
  char entry[kMesh2EntryCapacity];
  for (int i = 0; i < count; ++i) {
    const std::string_view text = cell.text[samples[i]];
    // Mesh2CornerIndex and Mesh2CentreIndex count every grid point, so leaving one out would shift
    // the indices of all later ones. The vertex and the normal both get a placeholder to keep the
    // two blocks in step.
    if (text.empty()) {  // a point without value holds its place
      WriteVertexLine(out, {entry, FormatMesh2VertexPlaceholder(decimals_, entry)});
      normal_spill_->Append({entry, FormatMesh2NormalPlaceholder(decimals_, entry)});
      continue;
    }
    const PointLines lines = Split(text);
    WriteVertexLine(out, lines.vertex);
    normal_spill_->Append(lines.normal);
  }
}

void Mesh2Mesh::WriteCell(OutputChannel& out, const CellPoints& cell) {
  WriteNewPoints(out, cell);
  // The cut cell's own triangles replace the four faces in the centre's text, which stay unused.
  if (cell.cut) return WriteCut(cell);
  face_spill_->Append(Split(cell.text[CellPoints::kCentre]).faces);
  faces_ += 4;
}

// The rim points are numbered after every grid point, in the order written.
void Mesh2Mesh::WriteCut(const CellPoints& cell) {
  const CellCut& cut = *cell.cut;
  const auto columns = static_cast<std::uint64_t>(grid_.columns);
  const auto r = static_cast<std::uint64_t>(cell.row), c = static_cast<std::uint64_t>(cell.column);
  // Slots 0 to 4 are the cell's samples and the slots from 5 on its rim points; the corners in
  // cut.triangle are slots of this array.
  std::uint64_t index[5 + CellCut::kMaxRim] = {
      Mesh2CornerIndex(columns, r, c), Mesh2CornerIndex(columns, r, c + 1),
      Mesh2CornerIndex(columns, r + 1, c), Mesh2CornerIndex(columns, r + 1, c + 1),
      Mesh2CentreIndex(columns, r, c)};
  for (int k = 0; k < cut.rim_count; ++k) {
    index[5 + k] = rims_.Number(cell, k, [&](int i) {
      const PointLines lines = Split(cut.rim_text[i]);
      rim_vertex_spill_->Append(lines.vertex);
      rim_normal_spill_->Append(lines.normal);
      // With 2 x 2 cells the grid has 13 points, so the first rim point gets 13 and the next 14.
      // Its lines go to the rim's own spill files, since grid points are still to come.
      return vertices_ + rim_points_++;
    });
  }
  char face[kMesh2FaceCapacity];
  for (int t = 0; t < cut.triangle_count; ++t) {
    const std::uint8_t* v = cut.triangle[t];
    face_spill_->Append({face, FormatMesh2Face(index[v[0]], index[v[1]], index[v[2]], face)});
  }
  faces_ += static_cast<std::uint64_t>(cut.triangle_count);
}

// Even a cell without faces must write its new points, because later cells count on their indices.
void Mesh2Mesh::SkipCell(OutputChannel& out, const CellPoints& cell) { WriteNewPoints(out, cell); }

void Mesh2Mesh::AddFanPoint(const FanPoint& p) {
  // A repeated point already has its entry. Faces use the index the caller gave, so the first uses
  // must arrive in index order, starting at 0.
  if (!p.first_use) return;
  const PointLines lines = Split(p.text);
  vertex_spill_->Append(lines.vertex);
  normal_spill_->Append(lines.normal);
  ++vertices_;
}

void Mesh2Mesh::WriteFan(OutputChannel&, std::span<const FanPoint> ring, const FanPoint& centre) {
  for (const FanPoint& p : ring) AddFanPoint(p);
  AddFanPoint(centre);
  char face[kMesh2FaceCapacity];
  for (std::size_t i = 0; i < ring.size(); ++i) {
    // The remainder closes the ring: with four points the last edge runs from 3 back to 0. An
    // empty ring gives no face.
    face_spill_->Append({face, FormatMesh2Face(ring[i].index, ring[(i + 1) % ring.size()].index,
                                               centre.index, face)});
  }
  faces_ += ring.size();
}

void Mesh2Mesh::WriteCutFan(OutputChannel&, std::span<const FanPoint> points,
                            std::span<const FanTriangle> triangles) {
  for (const FanPoint& p : points) AddFanPoint(p);
  char face[kMesh2FaceCapacity];
  for (const FanTriangle& t : triangles) {
    // A triangle holds positions in points, which are turned into vertex indices here.
    face_spill_->Append(
        {face, FormatMesh2Face(points[t[0]].index, points[t[1]].index, points[t[2]].index, face)});
  }
  faces_ += triangles.size();
}

void Mesh2Mesh::WriteClosing(OutputChannel& out) {
  // No normal spill means that WriteHeader met a grid without cells and began the empty union,
  // which must be closed in the same form.
  if (!normal_spill_) return UnionMesh(formula_, scene_name_, decimals_).WriteClosing(out);
  if (!vertex_spill_) return WriteMesh2Tail(out, vertices_, *normal_spill_, faces_, *face_spill_);
  const std::uint64_t count = vertices_ + rim_points_;
  WriteMesh2Count(out, count);
  vertex_spill_->CopyTo(out);
  out.CheckOutput();
  if (rim_vertex_spill_) {
    rim_vertex_spill_->CopyTo(out);
    out.CheckOutput();
  }
  // The rim's normals follow the grid's just as the rim's vertices did above. With fans there is
  // no rim file, so the pointer is null and the tail skips it.
  WriteMesh2Tail(out, count, *normal_spill_, rim_normal_spill_.get(), faces_, *face_spill_);
}

// Two entries of three numbers of a few digits before the point, and for
// every other point (the centres) four faces of three indices.
std::size_t Mesh2Mesh::TypicalPointBytes() const {
  // With 4 decimals this is 2 x (10 + 24) + 60 = 128 bytes.
  return 2 * (10 + 3 * (static_cast<std::size_t>(decimals_) + 4)) + 2 * 30;
}

// A centre's vertex and normal lines and its cell's faces.
std::size_t Mesh2Mesh::MostPointBytes() const {
  // These are the sizes of the buffers AppendPointText fills, so no text can be longer.
  return 2 * kMesh2EntryCapacity + kMesh2CellCapacity;
}

}  // namespace hillcast
