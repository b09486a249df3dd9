// The mesh include file: six header lines, six-line smooth_triangle records,
// the closing line.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "common/vector3.h"
#include "output/output_channel.h"

namespace hillcast {

// "// This scene was created using ...": the first line of both files.
extern const std::string_view kCreatedByLine;

void WriteMeshHeader(OutputChannel& out, std::string_view formula, std::string_view scene_name);
void WriteMeshClosing(OutputChannel& out);

// The text of one corner of a record, "<x, y, z>, <nx, ny, nz>", with every
// real written with `decimals` places. A normal whose three components would
// all be written as zero is scaled first by the smallest power of ten that
// shows its largest component as at least 1 (only its direction matters).
// Returns the length written into out, which must hold kPointTextCapacity.
inline constexpr std::size_t kPointTextCapacity = 6 * 64 + 16;
std::size_t FormatPointText(const Vector3& vertex, const Vector3& normal, int decimals,
                            char* out) noexcept;

// A smooth_triangle record for the sample indices a, b, c is kRecordHead,
// a's text, kCornerJoin, b's text, kCornerJoin, c's text, kRecordTail.
inline constexpr std::string_view kRecordHead = "\tsmooth_triangle\r\n\t{\r\n\t\t";
inline constexpr std::string_view kCornerJoin = ",\r\n\t\t";
inline constexpr std::string_view kRecordTail = "\r\n\t}\r\n";

// Writes one record whose three corners have the given point texts into out,
// which must hold kTriangleRecordCapacity; returns its length.
inline constexpr std::size_t kTriangleRecordCapacity = 3 * kPointTextCapacity + 64;
std::size_t WriteTriangleRecord(char* out, std::string_view a, std::string_view b,
                                std::string_view c) noexcept;

}  // namespace hillcast
