// The include file as the sweep sees it: a mesh format behind a small
// interface. Each format alone knows its header, the text of a sample, how
// the texts of a cell become records, its closing and how large it can get.
//
// The sweep calls it in two places. On the worker threads, concurrently,
// AppendPointText turns every sample into the format's own text; on the
// writer thread, in sweep order (row by row along z, cell by cell along x),
// WriteCell puts each cell's five texts into the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/vector3.h"
#include "output/files/output_channel.h"

namespace hillcast {

// A sample is a corner of the cells around it or the centre of one cell.
enum class PointRole { kCorner, kCentre };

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

// One cell as the writer hands it over: the point texts of its corners at
// (CellX, CellZ), (next CellX, CellZ), (CellX, next CellZ), (next CellX, next
// CellZ) and of its centre, each followed by kPointTextSlack readable bytes;
// and its place in the grid.
struct CellPoints {
  enum Corner { kLowLeft, kLowRight, kHighLeft, kHighRight, kCentre };
  std::string_view text[5];
  int column = 0, row = 0;
};

class MeshWriter {
 public:
  virtual ~MeshWriter() = default;

  // The file's lines before the first cell.
  virtual void WriteHeader(OutputChannel& out, const MeshGrid& grid) = 0;
  // Appends the text of the sample at `vertex` with its normal. Called on
  // several threads at once: must not change the writer.
  virtual void AppendPointText(const Vector3& vertex, const Vector3& normal, PointRole role,
                               PointPlace place, std::string* text) const = 0;
  // The cell's records; the caller checks the channel afterwards.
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
  // The file's lines after the last cell written (all of them, or those
  // before a stop).
  virtual void WriteClosing(OutputChannel& out) = 0;

  // The vertices in the file, as the format counts them, once `cells` cells
  // are written.
  virtual std::uint64_t VerticesWritten(std::uint64_t cells) const = 0;
  // The faces written besides the cells' own (a solid's walls and bottom).
  virtual std::uint64_t ClosingFaces() const { return 0; }
  // About how many bytes the text of one sample takes (memory planning only).
  virtual std::size_t TypicalPointBytes() const = 0;
  // The most bytes AppendPointText appends for one sample: the sweep takes
  // that room ahead, so that its workers allocate nothing while they sample.
  virtual std::size_t MostPointBytes() const = 0;
};

}  // namespace hillcast
