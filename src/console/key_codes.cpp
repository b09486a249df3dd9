#include "console/key_codes.h"

#include <curses.h>

namespace hillcast {
namespace {

constexpr int kCtrlA = 1, kCtrlC = 3, kCtrlD = 4, kCtrlF = 6, kCtrlH = 8, kLineFeed = 10,
              kReturn = 13, kCtrlS = 19, kDelete = 127;

constexpr Key kIgnoredKey{KeyKind::kIgnored};

bool IsFinalByte(int code) { return code >= 0x40 && code <= 0x7e; }
// Parameter (0x30 to 0x3F) and intermediate (0x20 to 0x2F) bytes.
bool IsInnerByte(int code) { return code >= 0x20 && code <= 0x3f; }

// The one byte that ends a sequence; anything else is the next key.
Key SkipFinalByte(const std::function<int()>& next, std::optional<int>& unread) {
  const int code = next();
  if (code != kNoCode && !IsFinalByte(code)) unread = code;
  return kIgnoredKey;
}

// After "Escape [": inner bytes up to a final byte. The Linux console's
// function keys, "Escape [ [ A" to "Escape [ [ E", have one byte more.
Key SkipControlSequence(const std::function<int()>& next, std::optional<int>& unread) {
  int code = next();
  if (code == '[') return SkipFinalByte(next, unread);
  for (; code != kNoCode; code = next()) {
    if (IsFinalByte(code)) return kIgnoredKey;
    if (!IsInnerByte(code)) {  // not part of the sequence: the next key
      unread = code;
      return kIgnoredKey;
    }
  }
  return kIgnoredKey;  // cut short by a pause
}

// After "Escape O": a key of the numeric keypad in application mode, by its
// final byte ("Escape O q" is 1), possibly after parameter bytes; any other
// final byte (F1 to F4, a cursor key) is an ignored key.
Key SkipOrKeypadKey(const std::function<int()>& next, std::optional<int>& unread) {
  int code = next();
  while (code >= '0' && code <= ';') code = next();  // modifiers some terminals add
  if (code == kNoCode) return kIgnoredKey;
  if (code >= 'p' && code <= 'y') return Key{KeyKind::kChar, static_cast<char>('0' + code - 'p')};
  switch (code) {
    case 'n': return Key{KeyKind::kChar, '.'};
    case 'k': return Key{KeyKind::kChar, '+'};
    case 'm': return Key{KeyKind::kChar, '-'};
    case 'j': return Key{KeyKind::kChar, '*'};
    case 'o': return Key{KeyKind::kChar, '/'};
    case 'M': return Key{KeyKind::kEnter};
    default: break;
  }
  if (!IsFinalByte(code)) unread = code;
  return kIgnoredKey;
}

}  // namespace

const std::array<std::string_view, 16>& KeypadSequences() {
  static const std::array<std::string_view, 16> sequences = {
      "\033Op", "\033Oq", "\033Or", "\033Os", "\033Ot", "\033Ou", "\033Ov", "\033Ow",
      "\033Ox", "\033Oy", "\033On", "\033Ok", "\033Om", "\033Oj", "\033Oo", "\033OM"};
  return sequences;
}

Key KeyFromCode(int code) {
  switch (code) {
    case kCtrlC: return Key{KeyKind::kBreak};
    case kCtrlH:
    case kDelete:
    case kCtrlS:
    case KEY_BACKSPACE: return Key{KeyKind::kErase};
    case kEscapeCode:
    case kCtrlA: return Key{KeyKind::kEraseLine};
    case kCtrlD: return Key{KeyKind::kCopyOne};
    case kCtrlF: return Key{KeyKind::kCopyAll};
    case kLineFeed:
    case kReturn:
    case KEY_ENTER: return Key{KeyKind::kEnter};
    default: break;
  }
  if (code >= ' ' && code < kDelete) return Key{KeyKind::kChar, static_cast<char>(code)};
  return kIgnoredKey;
}

Key KeyFromCodes(int first, const std::function<int()>& next, std::optional<int>& unread) {
  unread.reset();
  if (first != kEscapeCode) return KeyFromCode(first);
  int code = next();
  while (code == kEscapeCode) code = next();  // Escapes in a row count as one
  if (code == kNoCode) return Key{KeyKind::kEraseLine};
  if (code == '[') return SkipControlSequence(next, unread);
  if (code == 'O') return SkipOrKeypadKey(next, unread);  // a keypad or function key
  if (code >= KEY_MIN) return kIgnoredKey;                // a key curses knows, with Alt
  unread = code;
  return Key{KeyKind::kEraseLine};
}

}  // namespace hillcast
