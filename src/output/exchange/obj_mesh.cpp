#include "output/exchange/obj_mesh.h"

#include <charconv>
#include <cstring>

#include "output/numbers/count_text.h"
#include "output/numbers/real_text.h"
#include "output/povray/mesh2_file.h"

namespace hillcast {
namespace {

// "<x, y, z>" as FormatTriple and FormatNormal write it, to "x y z": one
// blank between the numbers, also before the scientific form, whose text
// begins with a blank where others have a sign.
// Put together in place and appended at once: the workers make every
// point's text, and a character at a time through the string cost them a
// third of their time.
void AppendComponents(const char* triple, std::size_t size, std::string* text) {
  char components[kTripleTextCapacity];
  std::size_t n = 0;
  char last = text->back();
  for (std::size_t i = 1; i + 1 < size; ++i) {
    const char c = triple[i] == ',' ? ' ' : triple[i];
    if (c == ' ' && last == ' ') continue;
    components[n++] = last = c;
  }
  text->append(components, n);
}

// The three numbers of a "v x y z" line.
struct VertexLine {
  std::string_view x, y, z;
};
VertexLine Numbers(std::string_view text) {
  text = text.substr(2, text.find('\n') - 2);
  const std::size_t a = text.find(' '), b = text.find(' ', a + 1);
  return {text.substr(0, a), text.substr(a + 1, b - a - 1), text.substr(b + 1)};
}

std::string Real(Extended v, int decimals) {
  char text[kRealTextCapacity];
  const std::size_t n = FormatReal(v, decimals, text);
  std::string_view s(text, n);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(s);
}

// A number of our own text, read back whatever the locale.
Extended Parsed(std::string_view text) {
  Extended v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

std::string BaseLines(std::string_view x, std::string_view y, std::string_view z, int decimals) {
  return "v " + std::string(x) + " " + std::string(y) + " " + std::string(z) + "\nvn " +
         Real(0, decimals) + " " + Real(-1, decimals) + " " + Real(0, decimals) + "\n";
}

}  // namespace

void ObjMesh::WriteHeader(OutputChannel& out, const MeshGrid&) {
  // A formula may hold no line end: it is one line of the form.
  out.WriteString("# formula: ");
  out.WriteString(formula_);
  out.WriteString("\n");
  out.CheckOutput();
}

void ObjMesh::AppendPointText(const Vector3& vertex, const Vector3& normal, PointRole, PointPlace,
                              std::string* text) const {
  char triple[kTripleTextCapacity];
  *text += "v ";
  AppendComponents(triple, FormatTriple(vertex, decimals_, triple), text);
  *text += "\nvn ";
  AppendComponents(triple, FormatNormal(UpwardNormal(normal), decimals_, normals_, triple), text);
  *text += '\n';
}

std::string ObjMesh::BaseText(std::string_view text, Extended base) const {
  const VertexLine v = Numbers(text);
  return BaseLines(v.x, Real(base, decimals_), v.z, decimals_);
}

std::string ObjMesh::MidBaseText(std::string_view a, std::string_view b) const {
  const VertexLine va = Numbers(a), vb = Numbers(b);
  const auto mid = [&](std::string_view p, std::string_view q) {
    return Real((Parsed(p) + Parsed(q)) / 2, decimals_);
  };
  return BaseLines(mid(va.x, vb.x), va.y, mid(va.z, vb.z), decimals_);
}

Extended ObjMesh::StoredHeight(Extended y) const { return Parsed(Real(y, decimals_)); }

void ObjMesh::WriteVertex(OutputChannel& out, std::string_view text, std::uint64_t) {
  out.WriteBytes(text.data(), text.size());
}

namespace {

// One "f a//a b//b c//c" line; OBJ counts its vertices from 1.
constexpr std::size_t kFaceLineCapacity = 3 * (2 * 20 + 3) + 4;
std::size_t PutFaceLine(const std::uint64_t index[3], char* line) noexcept {
  std::size_t n = 0;
  line[n++] = 'f';
  for (int i = 0; i < 3; ++i) {
    line[n++] = ' ';
    const std::size_t start = n;
    n += FormatCount(index[i] + 1, line + n);
    const std::size_t digits = n - start;
    line[n++] = '/';
    line[n++] = '/';
    for (std::size_t k = 0; k < digits; ++k) line[n + k] = line[start + k];  // the normal's
    n += digits;
  }
  line[n++] = '\n';
  return n;
}

}  // namespace

void ObjMesh::WriteTriangle(OutputChannel& out, const std::uint64_t index[3],
                            const std::string_view[3]) {
  char line[kFaceLineCapacity];
  out.WriteBytes(line, PutFaceLine(index, line));
}

// A cell brings at most five points (the first of the grid).
std::size_t ObjMesh::CellTextCapacity() const {
  return shape().numbered_by_place() ? 5 * MostPointBytes() + 4 * kFaceLineCapacity : 0;
}

// The lines WriteCell writes for the cell, with mesh2's indices.
std::size_t ObjMesh::PutCellText(const CellPoints& cell, char* out) const {
  char* at = out;
  int samples[5];
  const int count = Mesh2NewPoints(static_cast<std::uint64_t>(cell.row),
                                   static_cast<std::uint64_t>(cell.column), samples);
  for (int i = 0; i < count; ++i) {
    const std::string_view text = cell.text[samples[i]];
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  std::uint64_t index[5];
  PlacedIndices(cell, index);
  // Each of the five "a//a" once, for the twelve places of the four lines.
  char token[5][2 * 20 + 2];
  std::size_t size[5];
  for (int s = 0; s < 5; ++s) {
    const std::size_t digits = FormatCount(index[s] + 1, token[s]);
    token[s][digits] = token[s][digits + 1] = '/';
    std::memcpy(token[s] + digits + 2, token[s], digits);
    size[s] = 2 * digits + 2;
  }
  for (const auto& t : kWholeCellFan) {
    *at++ = 'f';
    for (const int s : t) {
      *at++ = ' ';
      std::memcpy(at, token[s], size[s]);
      at += size[s];
    }
    *at++ = '\n';
  }
  return static_cast<std::size_t>(at - out);
}

std::uint64_t ObjMesh::VerticesWritten(std::uint64_t cells) const {
  return shape().numbered_by_place() ? PlacedVertices(cells) : ExchangeMesh::VerticesWritten(cells);
}

// Every number at its shortest ("0.00"), the indices of one digit.
std::uint64_t MinimumObjBytes(const MeshGrid& grid, int decimals) {
  const std::uint64_t number = 2 + static_cast<std::uint64_t>(decimals);
  const std::uint64_t point = (2 + 3 * number + 2) + (3 + 3 * number + 2);
  const std::uint64_t face = 1 + 3 * 5 + 1;
  return 100 +
         Mesh2VertexCount(static_cast<std::uint64_t>(grid.columns),
                          static_cast<std::uint64_t>(grid.rows)) *
             point +
         grid.cells() * 4 * face;
}

std::size_t ObjMesh::TypicalPointBytes() const {
  return 8 + 6 * (static_cast<std::size_t>(decimals_) + 5);
}

// "v ", "\nvn " and "\n" around two triples at their longest.
std::size_t ObjMesh::MostPointBytes() const { return 2 * kTripleTextCapacity + 7; }

}  // namespace hillcast
