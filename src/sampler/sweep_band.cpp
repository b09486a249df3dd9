#include "sampler/sweep_band.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "sampler/progress_figure.h"

namespace hillcast {
namespace {

// The cell's failure in sweep order: the five heights, then the five normals.
SampleFailure CellFailure(const BandRow& row, int c) {
  const PointRow* rows[5] = {&row.low, &row.low, &row.high, &row.high, &row.centres};
  const int cols[5] = {c, c + 1, c, c + 1, c};
  for (bool of_height : {true, false}) {
    for (int i = 0; i < 5; ++i) {
      if (const SampleFailure f = rows[i]->FailureOf(cols[i], of_height)) return f;
    }
  }
  return {};
}

// Whether a point of the cell has no text (no value, or clipped).
bool Incomplete(const BandRow& row, int c) {
  return row.low.Undefined(c) || row.low.Undefined(c + 1) || row.high.Undefined(c) ||
         row.high.Undefined(c + 1) || row.centres.Undefined(c);
}

static_assert(static_cast<int>(CutSegment::kSpokeLowLeft) == CellCut::kFirstSpoke &&
              static_cast<int>(CutSegment::kLeftEdge) == CellCut::kLeftEdge);
static_assert(CutCell::kMaxRim == CellCut::kMaxRim &&
              CutCell::kMaxTriangles == CellCut::kMaxTriangles);

constexpr std::size_t kBytesInFlight = 8 << 20;
constexpr std::size_t kReservedCuts = 64;  // a row's cut cells with room ahead
constexpr int kWorkerNice = 5;             // below the writer thread
}  // namespace

void LowerBandThreadPriority() noexcept {
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
}

Band::Band(const SweepSetup& s, int first, int last, int depth, RowRoom room_of_rows)
    : BandRing(first, last, s.grid.zs.cells(), depth), s_(s) {
  for (int c = first; c < last; ++c) {
    column_shares_.push_back(ColumnShare(s.grid.frame, s.grid.xs.corners[c]));
  }
  const std::size_t room = s.mesh.CellTextCapacity() * static_cast<std::size_t>(last - first);
  if (room == 0) return;
  if (room_of_rows == RowRoom::kAsNeeded) {
    grown_room_ = s.mesh.CellTextCapacity();
    return;
  }
  // Untouched until written: only the text itself takes memory. One block,
  // as every mapping made and unmapped costs all the band threads' cores.
  std::vector<BandRow>& rows = ring();
  texts_.reset(new char[room * rows.size()]);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].cells = texts_.get() + i * room;
}

// How many rows a band may run ahead of the writer. The slack absorbs the
// moments a worker waits for a core; the bytes in flight stay about the same
// whatever the number of rows. A ring holds two rows at least (a row takes its
// low corners from the one before), so rows too wide for two in kBytesInFlight
// take two rows' worth: about 60 MB for the union at 32767 cells a row.
int Band::RingDepth(int columns, const MeshWriter& mesh) {
  // Three runs of points a row and, put together by the workers, the cells'
  // records: about four records of three points each.
  const std::size_t point = mesh.TypicalPointBytes();
  const std::size_t cell = mesh.CellTextCapacity() > 0 ? 12 * point + 100 : 0;
  const std::size_t row_bytes = static_cast<std::size_t>(columns) * (3 * point + cell);
  const std::size_t depth = kBytesInFlight / std::max<std::size_t>(row_bytes, 1);
  return static_cast<int>(std::clamp<std::size_t>(depth, kMinRingDepth, kMaxRingDepth));
}

void Band::Reserve() {
  const std::size_t corners = static_cast<std::size_t>(last() - first()) + 1;
  const std::size_t text = corners * s_.mesh.MostPointBytes() + kPointTextSlack;
  for (BandRow& row : ring()) {
    for (PointRow* points : {&row.low, &row.high, &row.centres}) {
      points->text.reserve(text);
      points->ends.reserve(corners);
      points->failures.reserve(corners);
      if (s_.outline) {
        points->outline.boxes.reserve(std::min<std::size_t>(corners + 1, kOutlineBlocks));
      }
    }
    row.figures.reserve(corners);
    if (s_.holes) {
      row.holes.reserve(corners);
      // The cuts of a row along a rim of a few crossings: more come with
      // an allocation, as cut cells are few.
      const std::size_t cuts = std::min<std::size_t>(corners, kReservedCuts);
      row.cut_cells.reserve(cuts);
      row.cuts.reserve(cuts);
      row.rim_spans.reserve(cuts * 2);
      row.cut_text.reserve(cuts * 2 * (s_.mesh.MostPointBytes() + kPointTextSlack));
      if (s_.outline) row.rim_points.reserve(cuts * 2);
    }
  }
}

void Band::FinishCells(BandRow& row, int r, int cells) {
  const Extended row_share = RowShare(s_.grid.frame, s_.grid.zs.corners[r]);
  row.figures.resize(static_cast<std::size_t>(cells));
  for (int c = 0; c < cells; ++c) row.figures[c] = ProgressFigure(row_share, column_shares_[c]);
  row.cells_size = 0;
  if (grown_room_ > 0) row.cells = row.grown_cells.data();
  if (!row.cells && grown_room_ == 0) return;
  row.ForEachCell([&](int c, bool left_out, const CellCut* cut) {
    if (left_out) return;  // no text
    if (grown_room_ > 0 && row.grown_cells.size() - row.cells_size < grown_room_) {
      row.grown_cells.Grow(std::max(2 * row.grown_cells.size(), row.cells_size + grown_room_));
      row.cells = row.grown_cells.data();
    }
    char* at = row.cells + row.cells_size;
    row.cells_size += s_.mesh.PutCellText(row.Cell(c, first() + c, r, cut), at);
  });
}

// The rim is cut here, on the band's thread: the writer only writes it.
void Band::CutAlongRim(BandRow& row, int r, int c,
                       std::vector<std::pair<std::uint32_t, std::uint32_t>>* rim_spans) {
  const GridAxis &xs = s_.grid.xs, &zs = s_.grid.zs;
  const int column = first() + c;
  const Extended x0 = xs.corners[column], x1 = xs.corners[column + 1];
  const Extended z0 = zs.corners[r], z1 = zs.corners[r + 1];
  const Vector3 samples[5] = {
      {x0, 0, z0}, {x1, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {xs.centres[column], 0, zs.centres[r]}};
  const GridFrame& g = s_.grid.frame;
  const hillcast::CutCell shape =
      CutFannedCell(CutDomain{s_.formula, g.XStep, g.ZStep, s_.clip, s_.decimals}, samples);
  if (shape.triangle_count == 0) {
    row.holes.push_back(c);
    return;
  }
  CellCut cut;
  cut.rim_count = shape.rim_count;
  for (int k = 0; k < shape.rim_count; ++k) {
    cut.rim_segment[k] = static_cast<std::uint8_t>(shape.rim_segment[k]);
    const auto begin = static_cast<std::uint32_t>(row.cut_text.size());
    s_.mesh.AppendPointText(shape.rim[k], shape.rim_normal[k], PointRole::kRim, {column, r},
                            &row.cut_text);
    rim_spans->push_back({begin, static_cast<std::uint32_t>(row.cut_text.size())});
    row.cut_text.append(kPointTextSlack, '\0');  // behind the text, outside every view
    row.cut_heights.Include(shape.rim[k].y);
    const Vector3& p = shape.rim[k];
    if (s_.outline) row.rim_points.push_back(p);
  }
  cut.triangle_count = shape.triangle_count;
  for (int t = 0; t < shape.triangle_count; ++t) {
    for (int i = 0; i < 3; ++i) cut.triangle[t][i] = shape.triangle[t][i];
  }
  row.cut_cells.push_back(c);
  row.cuts.push_back(cut);
}

bool Band::ProduceRow(int r, BandRow& row) {
  const int width = last() - first();
  // The corners at this CellZ are the previous row's high corners; that
  // slot stays intact until the ring comes round to it again.
  if (r > 0) row.low = ring()[static_cast<std::size_t>((r - 1) % Depth())].high;
  SampleCellRow(s_, first(), width, r, r == 0 ? &row.low : nullptr, &row.high, &row.centres,
                cells_sampled());
  row.stop_at = -1;
  row.holes.clear();
  row.cut_cells.clear();
  row.cuts.clear();
  row.cut_text.clear();
  row.cut_heights = {};
  row.rim_points.clear();
  row.failure = {};
  const bool any_failure =
      !row.low.failures.empty() || !row.high.failures.empty() || !row.centres.failures.empty();
  row.rim_spans.clear();
  for (int c = 0; any_failure && c < width; ++c) {
    const SampleFailure failure = CellFailure(row, c);
    if (!failure && !Incomplete(row, c)) continue;
    if (failure && !row.failure) row.failure = failure;
    if (!s_.holes) {
      row.stop_at = c;
      break;
    }
    CutAlongRim(row, r, c, &row.rim_spans);
  }
  // The texts are in place: the cuts' views of them.
  std::size_t rim = 0;
  for (CellCut& cut : row.cuts) {
    for (int k = 0; k < cut.rim_count; ++k, ++rim) {
      const auto [begin, end] = row.rim_spans[rim];
      cut.rim_text[k] = std::string_view(row.cut_text).substr(begin, end - begin);
    }
  }
  FinishCells(row, r, row.stop_at >= 0 ? row.stop_at : width);
  return row.stop_at < 0;
}

}  // namespace hillcast
