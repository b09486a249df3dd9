// Whole lines of our text files: every line ends in CR LF and the channel is
// checked after it, so a failed write stops the file at that line.
#pragma once
#include <initializer_list>
#include <string_view>

#include "output/files/output_channel.h"

namespace hillcast {

// Writes the pieces one after another, the line end, then checks the channel
// (throws RunTimeError when its status is set).
void WriteCheckedLine(OutputChannel& out, std::initializer_list<std::string_view> pieces = {});

// Ends a line begun with the channel's own writes (reals and the like), then
// checks the channel.
void EndCheckedLine(OutputChannel& out);

// "// This scene was created using ...": the first line of both files.
extern const std::string_view kCreatedByLine;

// The two lines both files begin with: kCreatedByLine and "// formula: " with
// the formula as typed.
void WriteFileHead(OutputChannel& out, std::string_view formula);

}  // namespace hillcast
