#include "sampler/cell_text.h"

#include <cstring>
#include <string_view>

#include "output/mesh_file.h"

namespace hillcast {
namespace {

// The four records of one cell, fanned around its centre. Every corner text
// already ends in what follows it in a record (the corners 0 to 3 always come
// first or second, the centre last), so a record is four copies; each is made
// in whole chunks, which the padding behind the texts and the room reserved in
// the buffer allow.
constexpr std::size_t kCellTextCapacity = 4 * (kTriangleRecordCapacity + 3 * kTextChunk);

std::size_t CopyInChunks(char* out, const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; i += kTextChunk) std::memcpy(out + i, text + i, kTextChunk);
  return size;
}

std::size_t CopyInChunks(char* out, std::string_view text) {
  return CopyInChunks(out, text.data(), text.size());
}

std::size_t WriteCellText(const BandRow& row, int c, char* out) {
  static constexpr char kHead[2 * kTextChunk] = "\tsmooth_triangle\r\n\t{\r\n\t\t";
  static_assert(kRecordHead.size() < sizeof kHead);
  const std::string_view p[5] = {row.low.Text(c), row.low.Text(c + 1), row.high.Text(c),
                                 row.high.Text(c + 1), row.centres.Text(c)};
  constexpr int kFan[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
  std::size_t n = 0;
  for (const auto& edge : kFan) {
    n += CopyInChunks(out + n, kHead, kRecordHead.size());
    n += CopyInChunks(out + n, p[edge[0]]);
    n += CopyInChunks(out + n, p[edge[1]]);
    n += CopyInChunks(out + n, p[4]);
  }
  return n;
}

}  // namespace

// The records are written in place in the channel's buffer.
void AppendCell(OutputChannel& out, const BandRow& row, int c) {
  if (char* room = out.Reserve(kCellTextCapacity)) {
    out.Commit(WriteCellText(row, c, room));
    return;
  }
  char text[kCellTextCapacity];  // the channel has failed or cannot offer room
  out.WriteBytes(text, WriteCellText(row, c, text));
}

}  // namespace hillcast
