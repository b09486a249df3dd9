// How the screen's code-page-437 characters appear on the terminal.
#pragma once
#include <cstdint>

namespace hillcast {

// Frame characters become Unicode box drawing (or + - | without Unicode);
// printable ASCII stays itself; anything else shows as a blank.
wchar_t GlyphOf(std::uint8_t ch, bool unicode);

}  // namespace hillcast
