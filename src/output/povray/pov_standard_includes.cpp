/*
 * Finds a name by binary search in a fixed table whose order is checked while compiling, so a
 * misplaced entry stops the build instead of making lookups miss.
 */
#include "output/povray/pov_standard_includes.h"

#include <algorithm>
#include <array>

namespace hillcast {
namespace {

// The .inc files of POV-Ray 3.7's standard include folder, without ".inc",
// sorted byte-wise.
constexpr std::array kStandardIncludes = std::to_array<std::string_view>({
    "arrays",    "chars",   "colors", "consts",   "debug",      "finish",   "functions",  "glass",
    "glass_old", "golds",   "ior",    "logo",     "makegrass",  "math",     "meshmaker",  "metals",
    "rad_def",   "rand",    "screen", "shapes",   "shapes2",    "shapes3",  "shapes_old", "shapesq",
    "skies",     "stage1",  "stars",  "stdcam",   "stdinc",     "stoneold", "stones",     "stones1",
    "stones2",   "strings", "sunpos", "textures", "transforms", "woodmaps", "woods",
});

// An entry dropped or added by accident fails the build; an intended change must alter this number
// too.
static_assert(kStandardIncludes.size() == 39);
// In byte order digits come before '_' and '_' before lower-case letters: shapes3, shapes_old,
// shapesq.
static_assert(std::is_sorted(kStandardIncludes.begin(), kStandardIncludes.end()),
              "the standard include names must stay sorted for the binary search");

}  // namespace

bool IsPovStandardInclude(std::string_view name) noexcept {
  return std::binary_search(kStandardIncludes.begin(), kStandardIncludes.end(), name);
}

}  // namespace hillcast
