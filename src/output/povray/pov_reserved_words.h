// The words POV-Ray reserves: none of them can be declared as an identifier.
#pragma once
#include <string_view>

namespace hillcast {

// True when POV-Ray refuses `word` as the name in "#declare word=". Case counts.
bool IsPovReservedWord(std::string_view word) noexcept;

}  // namespace hillcast
