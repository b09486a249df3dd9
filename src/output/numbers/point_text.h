// The number text of a sample: its vertex and its normal as "<x, y, z>"
// triples, every real written with the run's decimals. Shared by the mesh
// formats; each format decides what stands around these texts.
#pragma once
#include <cstddef>

#include "common/vector3.h"

namespace hillcast {

// How a normal is written. As computed (the default): its components as
// sampled, mended as FormatNormal says. Unit: scaled to length 1 first, same
// direction, so that it keeps its direction whatever the decimals.
enum class NormalLength { kAsComputed, kUnit };

// The longest text of a triple, and of a vertex and normal pair with ", "
// between them.
inline constexpr std::size_t kTripleTextCapacity = 3 * 64 + 8;
inline constexpr std::size_t kPointTextCapacity = 6 * 64 + 16;

// "<x, y, z>"; returns the length written into out (kTripleTextCapacity).
std::size_t FormatTriple(const Vector3& v, int decimals, char* out) noexcept;

// The normal's triple. A normal whose three components would all be written
// as zero is scaled first by the smallest power of ten that shows its largest
// component as at least 1 (only its direction matters).
std::size_t FormatNormal(const Vector3& normal, int decimals, char* out) noexcept;
// The normal's triple as computed (as above) or at unit length.
std::size_t FormatNormal(const Vector3& normal, int decimals, NormalLength length,
                         char* out) noexcept;

// n scaled to length 1, computed in extended precision; the zero vector,
// which has no direction, stays as it is.
Vector3 UnitLength(const Vector3& n) noexcept;

// "<x, y, z>, <nx, ny, nz>": the vertex's triple and the normal's, into out,
// which must hold kPointTextCapacity; returns the length.
std::size_t FormatPointText(const Vector3& vertex, const Vector3& normal, int decimals, char* out,
                            NormalLength length = NormalLength::kAsComputed) noexcept;

}  // namespace hillcast
