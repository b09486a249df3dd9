// The include file as a mesh2: the header lines of the union form, then
// NAME declared as a mesh2 with three blocks:
//   vertex_vectors  every grid corner and cell centre once, in the order the
//                   sweep meets them: cell by cell, the points of the cell not
//                   yet written (Mesh2NewPoints);
//   normal_vectors  one per vertex, in the same order (so no normal_indices);
//   face_indices    four per cell in sweep order, fanned around the centre
//                   as in the union.
// Each block starts with its count and holds one entry a line, each followed
// by a comma (POV-Ray takes a comma after the last entry). The vertex and
// normal counts follow from the grid, so the vertices stream straight into
// the file while the normals and faces wait in spill files until the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/vector3.h"
#include "output/files/output_channel.h"
#include "output/files/spill_file.h"
#include "output/numbers/point_text.h"

namespace hillcast {

// The grid's vertices: (columns + 1) x (rows + 1) corners and the centres.
std::uint64_t Mesh2VertexCount(std::uint64_t columns, std::uint64_t rows) noexcept;
// Index of the corner at the low-x side of column c on the row edge j (0 to
// rows), and of the centre of cell (r, c).
//
// Cell (r, c) brings the points no earlier cell had, in the order of its
// samples (0 low x low z, 1 high x low z, 2 low x high z, 3 high x high z,
// 4 centre): in row 0 all five for the first cell, then 1, 3, 4; in later
// rows 2, 3, 4 for the first cell, then 3, 4.
std::uint64_t Mesh2CornerIndex(std::uint64_t columns, std::uint64_t j, std::uint64_t c) noexcept;
std::uint64_t Mesh2CentreIndex(std::uint64_t columns, std::uint64_t r, std::uint64_t c) noexcept;

// The samples (0 to 4) that cell (r, c) brings, in order; returns how many.
int Mesh2NewPoints(std::uint64_t r, std::uint64_t c, int samples[5]) noexcept;

// The six header lines through "mesh2", "{", then the head of the vertex
// block with its count.
void WriteMesh2Head(OutputChannel& out, std::string_view formula, std::string_view scene_name,
                    std::uint64_t vertex_count);
// The same lines before the count, and the count line alone, for a file
// whose count is known only at the end (rim points, --holes): its vertices
// wait in a spill file too.
void WriteMesh2HeadLines(OutputChannel& out, std::string_view formula, std::string_view scene_name);
void WriteMesh2Count(OutputChannel& out, std::uint64_t count);
// One face line: "\t\t<a, b, c>,\r\n".
inline constexpr std::size_t kMesh2FaceCapacity = 3 * 20 + 16;
std::size_t FormatMesh2Face(std::uint64_t a, std::uint64_t b, std::uint64_t c, char* out) noexcept;

// One entry line of the vertex or normal block: "\t\t<x, y, z>,\r\n".
inline constexpr std::size_t kMesh2EntryCapacity = kTripleTextCapacity + 8;
std::size_t FormatMesh2Vertex(const Vector3& vertex, int decimals, char* out) noexcept;
std::size_t FormatMesh2Normal(const Vector3& normal, int decimals, NormalLength length,
                              char* out) noexcept;
// The entries that hold the place of a point without value (left out with
// --holes): the origin, normal straight up. No face refers to them.
std::size_t FormatMesh2VertexPlaceholder(int decimals, char* out) noexcept;
std::size_t FormatMesh2NormalPlaceholder(int decimals, char* out) noexcept;

// The four face lines of cell (r, c).
inline constexpr std::size_t kMesh2CellCapacity = 4 * (3 * 20 + 16);
std::size_t FormatMesh2Cell(std::uint64_t columns, std::uint64_t r, std::uint64_t c,
                            char* out) noexcept;

// Closes the vertex block and writes the normal and face blocks from their
// spill files, then the closing line.
void WriteMesh2Tail(OutputChannel& out, std::uint64_t vertex_count, SpillFile& normals,
                    std::uint64_t face_count, SpillFile& faces);
// The same with the normals of the rim points after the grid's.
void WriteMesh2Tail(OutputChannel& out, std::uint64_t vertex_count, SpillFile& normals,
                    SpillFile* rim_normals, std::uint64_t face_count, SpillFile& faces);

// The fewest bytes the include file can take, plus the spill files it needs
// beside it until the end: every number at its shortest.
std::uint64_t MinimumMesh2Bytes(std::uint64_t columns, std::uint64_t rows, int decimals) noexcept;
// The fewest bytes of the vertex block's entries alone.
std::uint64_t MinimumMesh2VertexBytes(std::uint64_t columns, std::uint64_t rows,
                                      int decimals) noexcept;

}  // namespace hillcast
