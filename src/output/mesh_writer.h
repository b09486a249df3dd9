// The include file as the sweep sees it: a mesh format behind a small
// interface. Each format alone knows its header, the text of a sample, how
// the texts of a cell become records, its closing and how large it can get.
//
// The sweep calls it in two places. On the worker threads, concurrently,
// AppendPointText turns every sample into the format's own text; on the
// writer thread, in sweep order (row by row along z, cell by cell along x),
// WriteCell puts each cell's five texts into the file.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/vector3.h"
#include "output/files/output_channel.h"

namespace hillcast {

// A sample is a corner of the cells around it or the centre of one cell; a
// rim point lies where a cut cell (--holes) meets the edge of the defined
// region, on one of the cell's segments.
enum class PointRole { kCorner, kCentre, kRim };

// Where a sample lies in the grid: a corner at column 0..columns on the row
// edge 0..rows, or the centre of the cell (column, row).
struct PointPlace {
  int column = 0, row = 0;
};

// Behind every point text of a row at least this many bytes may be read
// (never used): a format may copy texts in whole chunks of this size.
inline constexpr std::size_t kPointTextSlack = 16;

// The grid the sweep writes: cells along x and along z.
struct MeshGrid {
  int columns = 0, rows = 0;
  std::uint64_t cells() const noexcept {
    return static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows);
  }
};

// A cell cut along the edge of the defined region (--holes): its rim points
// and the triangles of its defined part. The triangles name the cell's
// points 0 to 4 (as CellPoints::Corner) and 5 + k for rim point k, wound as
// the fan of a whole cell (low left, low right, centre).
struct CellCut {
  static constexpr int kMaxRim = 8, kMaxTriangles = 8;
  // The segments a rim point lies on: the border edges (shared with the
  // neighbour across them, which finds the same point there), then the
  // spokes from each corner to the centre.
  enum Segment : std::uint8_t { kLowEdge, kRightEdge, kHighEdge, kLeftEdge, kFirstSpoke };
  int rim_count = 0;
  std::string_view rim_text[kMaxRim];  // AppendPointText of kRim, with slack behind
  std::uint8_t rim_segment[kMaxRim] = {};
  int triangle_count = 0;
  std::uint8_t triangle[kMaxTriangles][3] = {};
};

// One cell as the writer hands it over: the point texts of its corners at
// (CellX, CellZ), (next CellX, CellZ), (CellX, next CellZ), (next CellX, next
// CellZ) and of its centre, each followed by kPointTextSlack readable bytes;
// and its place in the grid.
struct CellPoints {
  enum Corner { kLowLeft, kLowRight, kHighLeft, kHighRight, kCentre };
  std::string_view text[5];
  int column = 0, row = 0;
  const CellCut* cut = nullptr;  // a cut cell's rim and triangles; whole cells have none

  // The text of point i of a cut's triangles (0 to 4 the samples, then the rim).
  std::string_view PointText(int i) const noexcept {
    return i < 5 ? text[i] : cut->rim_text[i - 5];
  }
};

// A point of a refined cell's fan (--refine): its text, appended with the
// role it has in the fan, and its number among the file's points in the
// order they are first named; first_use on that first naming.
struct FanPoint {
  // The grid's outer edges a point may lie on (edges): a solid's walls
  // stand on them.
  enum Edge : std::uint8_t { kLowZ = 1, kHighX = 2, kHighZ = 4, kLowX = 8 };
  std::string_view text;
  std::uint64_t index = 0;
  bool first_use = false;
  std::uint8_t edges = 0;
};
using FanTriangle = std::array<std::uint8_t, 3>;

class MeshWriter {
 public:
  virtual ~MeshWriter() = default;

  // The file's lines before the first cell.
  virtual void WriteHeader(OutputChannel& out, const MeshGrid& grid) = 0;
  // Appends the text of the sample at `vertex` with its normal. Called on
  // several threads at once: must not change the writer.
  virtual void AppendPointText(const Vector3& vertex, const Vector3& normal, PointRole role,
                               PointPlace place, std::string* text) const = 0;
  // The cell's records; the caller checks the channel afterwards. A cut
  // cell (cell.cut) writes its own triangles and rim points.
  virtual void WriteCell(OutputChannel& out, const CellPoints& cell) = 0;
  // A cell left out (--holes) because one of its points has no value: that
  // point's text is empty. A format whose records refer to the points by
  // their place in the grid keeps the place here; the union writes nothing.
  virtual void SkipCell(OutputChannel& /*out*/, const CellPoints& /*cell*/) {}

  // A format whose cell records depend on the cell alone returns the most
  // bytes PutCellText may write for one cell; the sweep then has the records
  // put together on the worker threads, and its writer hands the finished
  // text to the file without copying it. 0 (the default): the writer calls
  // WriteCell for every cell, in sweep order.
  virtual std::size_t CellTextCapacity() const { return 0; }
  // Writes the records of the cell at out (room for CellTextCapacity bytes);
  // returns how many it wrote. Called on several threads at once: must not
  // change the writer.
  virtual std::size_t PutCellText(const CellPoints& /*cell*/, char* /*out*/) const { return 0; }
  // Where those records go, a row's parts at a time on the writer thread in
  // sweep order: into the file in one gathered write, unless the format
  // keeps them elsewhere until its closing (glTF's spill files).
  virtual void WriteCellTexts(OutputChannel& out, std::span<const std::string_view> parts) {
    out.WriteParts(parts);
  }
  // A refined grid is written as fans: a cell's centre and the ring of its
  // corners and of the midpoints it shares with finer neighbours, in the
  // order low x low z, high x low z, high x high z, low x high z, each edge
  // with its triangle (ring[i], ring[i + 1], centre) as a plain cell's.
  // A format that takes them says so and writes them in sweep order.
  virtual bool WritesFans() const { return false; }
  virtual void WriteFan(OutputChannel& /*out*/, std::span<const FanPoint> /*ring*/,
                        const FanPoint& /*centre*/) {}
  // A refined cell cut along the rim (--holes), as a plain cut cell is
  // (CellCut): the points its triangles name, numbered as the fans' points
  // are and first used in the order given (a sample's text appended with its
  // role in a plain cell, a rim point's with kRim), and its triangles, each
  // three places in `points`, wound as a fan's.
  virtual void WriteCutFan(OutputChannel& /*out*/, std::span<const FanPoint> /*points*/,
                           std::span<const FanTriangle> /*triangles*/) {}
  // Whether WriteFan reads the text of a point named before (first_use
  // false); a format that numbers its points needs it only at first use.
  // A fan point's text never depends on its PointPlace.
  virtual bool FanRepeatsPoints() const { return true; }
  // The vertices in the file once the fans of `triangles` triangles are written.
  virtual std::uint64_t FanVertices(std::uint64_t triangles) const { return 3 * triangles; }
  // The file's lines after the last cell written (all of them, or those
  // before a stop).
  virtual void WriteClosing(OutputChannel& out) = 0;

  // The vertices in the file, as the format counts them, once `cells` cells
  // are written.
  virtual std::uint64_t VerticesWritten(std::uint64_t cells) const = 0;
  // The vertices the format writes for cut cells' `triangles` beside those
  // VerticesWritten counts for the whole cells; a format that counts its
  // vertices as it writes them has them in VerticesWritten already.
  virtual std::uint64_t CutVertices(std::uint64_t /*triangles*/) const { return 0; }
  // A format with a second file (the height field's picture) writes it
  // here, into its own staged member, after WriteClosing.
  virtual void WriteCompanion(OutputChannel& /*out*/) {}
  // What the summary line adds for the format ("" for nothing).
  virtual std::string SummaryNote() const { return {}; }
  // The faces written besides the cells' own (a solid's walls and bottom).
  virtual std::uint64_t ClosingFaces() const { return 0; }
  // A height as the file stores it (rounded to its decimals, or to the
  // nearest float), so that a solid's base can be held below the lowest
  // height as written: a base just below it in full precision is written
  // at the same height, and its walls then have none.
  virtual Extended StoredHeight(Extended y) const { return y; }
  // About how many bytes the text of one sample takes (memory planning only).
  virtual std::size_t TypicalPointBytes() const = 0;
  // The most bytes AppendPointText appends for one sample: the sweep takes
  // that room ahead, so that its workers allocate nothing while they sample.
  virtual std::size_t MostPointBytes() const = 0;
};

}  // namespace hillcast
