/*
 * Turns a screen character code into the wide character to show, picking out the frame codes
 * before the ASCII test would blank them.
 */
#include "console/glyphs.h"

#include "console/frames.h"

namespace hillcast {

wchar_t GlyphOf(std::uint8_t ch, bool unicode) {
  switch (ch) {
    case kTopLeft: return unicode ? L'\u2554' : L'+';
    case kTopRight: return unicode ? L'\u2557' : L'+';
    case kBottomLeft: return unicode ? L'\u255A' : L'+';
    case kBottomRight: return unicode ? L'\u255D' : L'+';
    case kHorizontal: return unicode ? L'\u2550' : L'-';
    case kVertical: return unicode ? L'\u2551' : L'|';
    default: break;
  }
  // Code 127 is a control character, so it becomes a blank too.
  if (ch >= 32 && ch < 127) return static_cast<wchar_t>(ch);
  return L' ';
}

}  // namespace hillcast
