/*
 * Formats the text of a POV-Ray mesh2 and computes, from the grid's size alone, which index each
 * grid point has in it. The index functions and Mesh2NewPoints describe one numbering, the order
 * in which the cells bring new points row by row, so a change to one must be matched in the
 * others. The formatters fill the caller's buffer and return the length used. A file takes the
 * head first, then the vertex entries, then the tail, which copies in the spilled normals and
 * faces.
 */
#include "output/povray/mesh2_file.h"

#include <cstring>
#include <string>

#include "output/numbers/count_text.h"
#include "output/povray/line_writer.h"

namespace hillcast {
namespace {

constexpr std::string_view kEntryHead = "\t\t";
constexpr std::string_view kEntryTail = ",\r\n";

std::size_t AppendText(std::string_view s, char* out) noexcept {
  std::memcpy(out, s.data(), s.size());
  return s.size();
}

// "\t\tCOUNT," and the line end: the first line inside a block.
void CountLine(OutputChannel& out, std::uint64_t count) {
  // A 64-bit count has at most 20 digits, so 24 bytes hold it.
  char text[24];
  out.WriteString(kEntryHead);
  out.WriteBytes(text, FormatCount(count, text));
  WriteCheckedLine(out, {","});
}

// Adds the tail to an entry whose head and vector already stand in out, and returns the length of
// all three; vector_length leaves out the head.
std::size_t Entry(std::size_t vector_length, char* out) noexcept {
  // The vector text was written behind the head; the tail follows it.
  return kEntryHead.size() + vector_length +
         AppendText(kEntryTail, out + kEntryHead.size() + vector_length);
}

// With three indices of 20 digits the line takes 2 + 1 + 60 + 4 + 1 + 3 = 71 bytes, which fits
// kMesh2FaceCapacity (76).
std::size_t FormatFace(std::uint64_t a, std::uint64_t b, std::uint64_t c, char* out) noexcept {
  std::size_t n = AppendText(kEntryHead, out);
  out[n++] = '<';
  n += FormatCount(a, out + n);
  n += AppendText(", ", out + n);
  n += FormatCount(b, out + n);
  n += AppendText(", ", out + n);
  n += FormatCount(c, out + n);
  out[n++] = '>';
  return n + AppendText(kEntryTail, out + n);
}

// Decimal digits of v.
std::uint64_t Digits(std::uint64_t v) noexcept {
  // Starting at 1 gives zero its one digit.
  std::uint64_t n = 1;
  while (v >= 10) v /= 10, ++n;
  return n;
}

// The first index of row r >= 1: row 0 holds 3 columns + 2 points, every
// later row 2 columns + 1.
std::uint64_t RowBase(std::uint64_t columns, std::uint64_t r) noexcept {
  // With 2 columns row 1 starts at 8 and row 2 at 13. Row 0 must not come here: r - 1 would wrap
  // around, so the callers handle that row themselves.
  return 3 * columns + 2 + (r - 1) * (2 * columns + 1);
}

}  // namespace

std::uint64_t Mesh2VertexCount(std::uint64_t columns, std::uint64_t rows) noexcept {
  return (columns + 1) * (rows + 1) + columns * rows;
}

std::uint64_t Mesh2CornerIndex(std::uint64_t columns, std::uint64_t j, std::uint64_t c) noexcept {
  // The first cell puts its corners at 0 to 3 and its centre at 4. Each later cell of the row adds
  // three points, so its corners at column edge c are 5 + 3 (c - 2) and the next one: for c = 2, 5
  // on edge 0 and 6 on edge 1.
  if (j <= 1) {  // written by the first row: per cell its low and its high corner
    if (c <= 1) return 2 * j + c;
    return 5 + j + 3 * (c - 2);
  }
  // Row edge j is the high z side of cell row j - 1, which writes it. With 2 columns, edge 2 has
  // its corners at 8, 9 and 11; 10 is the centre between them.
  const std::uint64_t base = RowBase(columns, j - 1);
  if (c <= 1) return base + c;
  return base + 3 + 2 * (c - 2);
}

std::uint64_t Mesh2CentreIndex(std::uint64_t columns, std::uint64_t r, std::uint64_t c) noexcept {
  // The centre is the last point its cell brings, so it follows the cell's new corners: 4, 7, 10
  // and so on along row 0.
  if (r == 0) return c == 0 ? 4 : 7 + 3 * (c - 1);
  const std::uint64_t base = RowBase(columns, r);
  return c == 0 ? base + 2 : base + 4 + 2 * (c - 1);
}

int Mesh2NewPoints(std::uint64_t r, std::uint64_t c, int samples[5]) noexcept {
  static constexpr int kFirstCell[5] = {0, 1, 2, 3, 4};
  static constexpr int kFirstRow[3] = {1, 3, 4};
  static constexpr int kFirstColumn[3] = {2, 3, 4};
  static constexpr int kOther[2] = {3, 4};
  // A cell shares its low z corners with the row before and its low x corners with the cell
  // before, so only the first row and the first column bring those. In a grid of 2 x 2 cells the
  // calls return 5, 3, 3 and 2, together the 13 points of Mesh2VertexCount.
  const int* list = r == 0 ? (c == 0 ? kFirstCell : kFirstRow) : (c == 0 ? kFirstColumn : kOther);
  const int n = r == 0 ? (c == 0 ? 5 : 3) : (c == 0 ? 3 : 2);
  for (int i = 0; i < n; ++i) samples[i] = list[i];
  return n;
}

void WriteMesh2HeadLines(OutputChannel& out, std::string_view formula,
                         std::string_view scene_name) {
  WriteFileHead(out, formula);
  WriteCheckedLine(out);
  WriteCheckedLine(out, {"#declare ", scene_name, "="});
  WriteCheckedLine(out, {"mesh2"});
  WriteCheckedLine(out, {"{"});
  WriteCheckedLine(out, {"\tvertex_vectors"});
  WriteCheckedLine(out, {"\t{"});
}

void WriteMesh2Count(OutputChannel& out, std::uint64_t count) { CountLine(out, count); }

void WriteMesh2Head(OutputChannel& out, std::string_view formula, std::string_view scene_name,
                    std::uint64_t vertex_count) {
  WriteMesh2HeadLines(out, formula, scene_name);
  CountLine(out, vertex_count);
}

std::size_t FormatMesh2Face(std::uint64_t a, std::uint64_t b, std::uint64_t c, char* out) noexcept {
  return FormatFace(a, b, c, out);
}

std::size_t FormatMesh2Vertex(const Vector3& vertex, int decimals, char* out) noexcept {
  AppendText(kEntryHead, out);
  // The vector is formatted behind the head, before Entry is entered, so the tail lands right
  // after it.
  return Entry(FormatTriple(vertex, decimals, out + kEntryHead.size()), out);
}

std::size_t FormatMesh2Normal(const Vector3& normal, int decimals, NormalLength length,
                              char* out) noexcept {
  AppendText(kEntryHead, out);
  return Entry(FormatNormal(normal, decimals, length, out + kEntryHead.size()), out);
}

std::size_t FormatMesh2VertexPlaceholder(int decimals, char* out) noexcept {
  // Goes through the ordinary formatter, so the block keeps one entry per index and later points
  // keep their numbers.
  return FormatMesh2Vertex({0.0L, 0.0L, 0.0L}, decimals, out);
}

std::size_t FormatMesh2NormalPlaceholder(int decimals, char* out) noexcept {
  return FormatMesh2Normal({0.0L, 1.0L, 0.0L}, decimals, NormalLength::kAsComputed, out);
}

std::size_t FormatMesh2Cell(std::uint64_t columns, std::uint64_t r, std::uint64_t c,
                            char* out) noexcept {
  // The samples 0 to 3 are the cell's corners (low x low z, high x low z,
  // low x high z, high x high z), 4 its centre; fanned as in the union.
  const std::uint64_t p[5] = {Mesh2CornerIndex(columns, r, c), Mesh2CornerIndex(columns, r, c + 1),
                              Mesh2CornerIndex(columns, r + 1, c),
                              Mesh2CornerIndex(columns, r + 1, c + 1),
                              Mesh2CentreIndex(columns, r, c)};
  // Walks around the cell, hence 3 before 2: the samples run low x to high x on both z sides. In
  // the first cell the faces are <0, 1, 4>, <1, 3, 4>, <3, 2, 4> and <2, 0, 4>.
  constexpr int kFan[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
  std::size_t n = 0;
  for (const auto& edge : kFan) n += FormatFace(p[edge[0]], p[edge[1]], p[4], out + n);
  return n;
}

void WriteMesh2Tail(OutputChannel& out, std::uint64_t vertex_count, SpillFile& normals,
                    std::uint64_t face_count, SpillFile& faces) {
  WriteMesh2Tail(out, vertex_count, normals, nullptr, face_count, faces);
}

void WriteMesh2Tail(OutputChannel& out, std::uint64_t vertex_count, SpillFile& normals,
                    SpillFile* rim_normals, std::uint64_t face_count, SpillFile& faces) {
  WriteCheckedLine(out, {"\t}"});
  WriteCheckedLine(out, {"\tnormal_vectors"});
  WriteCheckedLine(out, {"\t{"});
  CountLine(out, vertex_count);
  // There are no normal_indices, so the n-th normal belongs to the n-th vertex. The normals must
  // therefore come in the order of the vertex entries, the rim's after the grid's, and
  // vertex_count must cover both.
  normals.CopyTo(out);
  out.CheckOutput();
  if (rim_normals) {
    rim_normals->CopyTo(out);
    out.CheckOutput();
  }
  WriteCheckedLine(out, {"\t}"});
  WriteCheckedLine(out, {"\tface_indices"});
  WriteCheckedLine(out, {"\t{"});
  CountLine(out, face_count);
  faces.CopyTo(out);
  out.CheckOutput();
  WriteCheckedLine(out, {"\t}"});
  WriteCheckedLine(out, {"}"});
}

std::uint64_t MinimumMesh2VertexBytes(std::uint64_t columns, std::uint64_t rows,
                                      int decimals) noexcept {
  const std::uint64_t number = 2 + static_cast<std::uint64_t>(decimals);  // "0.00"
  // Head, bracket, three numbers, two separators of two bytes, bracket and tail: with 2 decimals 2
  // + 1 + 12 + 4 + 1 + 3 = 23 bytes.
  const std::uint64_t entry = kEntryHead.size() + 1 + 3 * number + 2 * 2 + 1 + kEntryTail.size();
  return Mesh2VertexCount(columns, rows) * entry;
}

std::uint64_t MinimumMesh2Bytes(std::uint64_t columns, std::uint64_t rows, int decimals) noexcept {
  const std::uint64_t vertices = Mesh2VertexCount(columns, rows);
  const std::uint64_t number = 2 + static_cast<std::uint64_t>(decimals);  // "0.00"
  const std::uint64_t entry = kEntryHead.size() + 1 + 3 * number + 2 * 2 + 1 + kEntryTail.size();
  // A face names the centre of its cell, whose index has the digits of the
  // first centre at least; the corners take one digit at least.
  const std::uint64_t centre_digits = Digits(Mesh2CentreIndex(columns, 0, 0));  // "4"
  const std::uint64_t face =
      kEntryHead.size() + 1 + 2 + centre_digits + 2 * 2 + 1 + kEntryTail.size();
  // The normals, one entry for each vertex, and four faces for each cell. The sum below takes this
  // twice, once for the spill files and once for their copy in the finished file.
  const std::uint64_t spilled = vertices * entry + 4 * columns * rows * face;
  // The spill files stand beside the finished file until they are copied in.
  return 300 + vertices * entry + 2 * spilled;
}

}  // namespace hillcast
