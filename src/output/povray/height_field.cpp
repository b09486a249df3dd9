#include "output/povray/height_field.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "common/break_signals.h"
#include "output/files/background_writer.h"
#include "output/files/runtime_error.h"
#include "output/numbers/real_text.h"
#include "output/povray/line_writer.h"

namespace hillcast {
namespace {

// At `location`, the offset in the heights' file where the system refused.
[[noreturn]] void Fail(const char* action, int err, std::uint64_t location = 0) {
  throw RunTimeError(
      RunTimeErrorFromErrno(err), static_cast<std::uint32_t>(location),
      std::string(action) + " the temporary file of the heights: " + std::strerror(err));
}

int OpenNameless(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string name = folder + "/.hillcast-heights-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  if (fd < 0) Fail("cannot create", errno);
  return fd;
}

std::string Real(Extended v, int decimals) {
  char text[kRealTextCapacity];
  return std::string(text, FormatReal(v, decimals, text));
}

// The text of v, a number whose error counts against `range` (the field's
// extent along its axis, or the height step itself): `decimals` places, or
// more where these would keep fewer than `digits` significant digits of the
// range; where even 18 places would not, POV-Ray's exponent form. Nine
// places left a field under 0.0000000005 high with a scale of 0, which
// POV-Ray changes to 1 (a surface 1e-10 high drawn 1 high), and one under
// 0.001 high with fewer digits than its 65536 steps need.
std::string AxisText(Extended v, Extended range, int decimals, int digits) {
  if (!(range > 0)) return Real(v, decimals);
  Extended least = 1;  // 10^(digits - 1)
  for (int i = 1; i < digits; ++i) least *= 10;
  int needed = 0;
  for (Extended scaled = range; scaled < least && needed <= kMaxDecimals; scaled *= 10) ++needed;
  if (needed <= decimals) return Real(v, decimals);
  if (needed <= kMaxDecimals) return Real(v, needed);
  int exponent = 0;
  Extended mantissa = v;
  for (Extended scaled = range; scaled < 1; scaled *= 10) mantissa *= 10, ++exponent;
  if (!(mantissa < 1e35L && mantissa > -1e35L)) return Real(v, kMaxDecimals);
  return Real(mantissa, digits + 2) + "e-" + std::to_string(exponent);
}

// A millionth of the extent: a fifteenth of a height step (H / 65535).
constexpr int kPlaceDigits = 7;

// libpng's callbacks: the bytes go to the channel, whose status tells a
// failure afterwards; an error of libpng itself leaves by its jump.
void WriteToChannel(png_structp png, png_bytep data, png_size_t size) {
  static_cast<OutputChannel*>(png_get_io_ptr(png))
      ->WriteBytes(reinterpret_cast<const char*>(data), size);
}
void FlushNothing(png_structp) {}

enum class PngEnd { kWritten, kFailed, kStopped };

// A row of stored heights from the temporary file at `at`.
bool ReadHeights(int fd, double* heights, std::size_t count, off_t at) {
  auto* bytes = reinterpret_cast<char*>(heights);
  for (std::size_t done = 0, size = count * sizeof(double); done < size;) {
    const ssize_t n = ::pread(fd, bytes + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The picture from the stored heights, row by row; kFailed where libpng or
// the temporary file failed. A break signal is looked for before each row,
// as the picture of a large grid takes its time. No object with a
// destructor lives across the jump.
PngEnd WritePng(OutputChannel& out, int heights, png_uint_32 width, png_uint_32 height,
                double lowest, double range, double* stored, png_bytep row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return PngEnd::kFailed;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return PngEnd::kFailed;
  }
  png_set_write_fn(png, &out, WriteToChannel, FlushNothing);
  png_set_IHDR(png, info, width, height, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // POV-Ray puts the picture's first row at z = 1: the rows from z2 back.
  for (png_uint_32 j = height; j-- > 0;) {
    if (PendingBreakSignal() != 0) {
      png_destroy_write_struct(&png, &info);
      return PngEnd::kStopped;
    }
    const off_t at = static_cast<off_t>(j) * static_cast<off_t>(width) * 8;
    if (heights >= 0 && !ReadHeights(heights, stored, width, at)) {
      png_destroy_write_struct(&png, &info);
      return PngEnd::kFailed;
    }
    for (png_uint_32 i = 0; i < width; ++i) {
      const double y = heights >= 0 ? stored[i] : lowest;
      const double step = range > 0 ? std::nearbyint((y - lowest) / range * 65535.0) : 0.0;
      const auto v = static_cast<unsigned>(std::fmin(std::fmax(step, 0.0), 65535.0));
      row[2 * i] = static_cast<png_byte>(v >> 8);  // PNG's samples are big-endian
      row[2 * i + 1] = static_cast<png_byte>(v & 0xFF);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return PngEnd::kWritten;
}

}  // namespace

HeightFieldMesh::HeightFieldMesh(std::string formula, std::string scene_name,
                                 std::string picture_file, int decimals, MeshGrid grid, Extended x1,
                                 Extended z1, Extended x_range, Extended z_range)
    : formula_(std::move(formula)),
      scene_name_(std::move(scene_name)),
      picture_file_(std::move(picture_file)),
      decimals_(decimals),
      grid_(grid),
      x1_(x1),
      z1_(z1),
      x_range_(x_range),
      z_range_(z_range),
      low_edge_(static_cast<std::size_t>(grid.columns) + 1),
      high_edge_(static_cast<std::size_t>(grid.columns) + 1) {}

HeightFieldMesh::~HeightFieldMesh() {
  if (heights_ >= 0) ::close(heights_);
}

void HeightFieldMesh::WriteHeader(OutputChannel& out, const MeshGrid&) {
  WriteFileHead(out, formula_);
  WriteCheckedLine(out);
  if (grid_.cells() > 0) heights_ = OpenNameless(out.folder());
}

void HeightFieldMesh::AppendPointText(const Vector3& vertex, const Vector3&, PointRole role,
                                      PointPlace, std::string* text) const {
  if (role == PointRole::kCentre) {
    *text += 'c';
    return;
  }
  char bytes[sizeof(Extended)];
  std::memcpy(bytes, &vertex.y, sizeof bytes);
  text->append(bytes, sizeof bytes);
}

void HeightFieldMesh::StoreRow(const std::vector<double>& row) {
  for (const double y : row) {
    if (!any_ || y < lowest_) lowest_ = y;
    if (!any_ || y > highest_) highest_ = y;
    any_ = true;
  }
  const std::size_t size = row.size() * sizeof(double);
  const BackgroundWriter::Result r =
      WriteFully(heights_, reinterpret_cast<const char*>(row.data()), size);
  if (r.error != 0) Fail("cannot write", r.error, stored_ + r.done);
  stored_ += size;
}

// Each row edge's corners are kept until the row is whole, then stored.
void HeightFieldMesh::WriteCell(OutputChannel&, const CellPoints& cell) {
  const auto c = static_cast<std::size_t>(cell.column);
  const auto height = [&](int s) {
    Extended y = 0;
    std::memcpy(&y, cell.text[s].data(), sizeof y);
    return static_cast<double>(y);
  };
  if (cell.row == 0) {
    low_edge_[c] = height(CellPoints::kLowLeft);
    low_edge_[c + 1] = height(CellPoints::kLowRight);
  }
  high_edge_[c] = height(CellPoints::kHighLeft);
  high_edge_[c + 1] = height(CellPoints::kHighRight);
  if (cell.column + 1 < grid_.columns) return;
  if (cell.row == 0) StoreRow(low_edge_);
  StoreRow(high_edge_);
}

void HeightFieldMesh::WriteClosing(OutputChannel& out) {
  if (heights_ < 0) {  // no cell: the empty union, as the other formats
    WriteCheckedLine(out, {"#declare ", scene_name_, "="});
    WriteCheckedLine(out, {"union"});
    WriteCheckedLine(out, {"{"});
    WriteCheckedLine(out, {"}"});
    return;
  }
  const double range = highest_ - lowest_;
  // Nine places at least: the scale and place carry every height; more
  // along an axis whose extent they would not carry to its millionth.
  const int d = std::max(decimals_, 9);
  const Extended height = range > 0 ? static_cast<Extended>(range) : 1.0L;
  const auto x = [&](Extended v) { return AxisText(v, x_range_, d, kPlaceDigits); };
  const auto y = [&](Extended v) { return AxisText(v, height, d, kPlaceDigits); };
  const auto z = [&](Extended v) { return AxisText(v, z_range_, d, kPlaceDigits); };
  WriteCheckedLine(out, {"#declare ", scene_name_, "="});
  WriteCheckedLine(out, {"height_field"});
  WriteCheckedLine(out, {"{"});
  WriteCheckedLine(out, {"\tpng \"", picture_file_, "\""});
  WriteCheckedLine(out, {"\tsmooth"});
  // A flat field keeps a height of 1 for the scale, which its zeros ignore.
  WriteCheckedLine(out, {"\tscale <", x(x_range_), ", ", y(height), ", ", z(z_range_), ">"});
  WriteCheckedLine(
      out, {"\ttranslate <", x(x1_), ", ", y(static_cast<Extended>(lowest_)), ", ", z(z1_), ">"});
  WriteCheckedLine(out, {"}"});
}

// Without cells (z1 = z2) the picture is one pixel, which the empty union
// does not name: the file is still a picture.
void HeightFieldMesh::WriteCompanion(OutputChannel& out) {
  const auto width = static_cast<png_uint_32>(heights_ >= 0 ? grid_.columns + 1 : 1);
  const auto height = static_cast<png_uint_32>(heights_ >= 0 ? grid_.rows + 1 : 1);
  std::vector<png_byte> row(2 * static_cast<std::size_t>(width));
  std::vector<double> stored(width);
  errno = 0;
  const PngEnd end = WritePng(out, heights_, width, height, lowest_, highest_ - lowest_,
                              stored.data(), row.data());
  if (end == PngEnd::kStopped) ThrowIfStopped();
  if (end != PngEnd::kWritten) Fail("cannot read", errno != 0 ? errno : EIO);
  out.CheckOutput();
}

std::uint64_t HeightFieldMesh::VerticesWritten(std::uint64_t cells) const {
  if (cells == 0) return 0;
  return static_cast<std::uint64_t>(grid_.columns + 1) * static_cast<std::uint64_t>(grid_.rows + 1);
}

std::string HeightFieldMesh::SummaryNote() const {
  if (!any_) return {};
  // Five digits of the step at least: 0.000000000 for the steps of a field
  // 1e-10 high told nothing.
  const Extended step = static_cast<Extended>(highest_ - lowest_) / 65535.0L;
  return "heights in 65536 steps of " + AxisText(step, step, 9, 5);
}

std::uint64_t MinimumHeightFieldBytes(const MeshGrid& grid, int) {
  // The picture takes little, its heights' temporary file 8 bytes a corner.
  return 600 + 8 * static_cast<std::uint64_t>(grid.columns + 1) *
                   static_cast<std::uint64_t>(grid.rows + 1);
}

}  // namespace hillcast
