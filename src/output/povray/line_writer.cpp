/*
 * Puts each line together from its pieces, then ends it and checks the channel once per line; the
 * file head is two such lines, the second carrying the formula.
 */
#include "output/povray/line_writer.h"

namespace hillcast {

const std::string_view kCreatedByLine = "// This scene was created using Quorvath`s HILLCAST 2.1";

void WriteCheckedLine(OutputChannel& out, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) out.WriteString(piece);
  EndCheckedLine(out);
}

void EndCheckedLine(OutputChannel& out) {
  out.WriteLineEnd();
  out.CheckOutput();
}

void WriteFileHead(OutputChannel& out, std::string_view formula) {
  WriteCheckedLine(out, {kCreatedByLine});
  WriteCheckedLine(out, {"// formula: ", formula});
}

}  // namespace hillcast
