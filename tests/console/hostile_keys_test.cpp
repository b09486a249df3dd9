// What reaches the line when the terminal sends more than plain keys: escape
// sequences curses does not know, UTF-8 letters, control characters. The
// codes are turned into keys as the terminal console reads them, then typed
// into the line input.
#include <curses.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_codes.h"
#include "console/line_input.h"
#include "console/screen_model.h"
#include "hostile_formula_cases.h"

namespace hillcast {
namespace {

// Between two bursts the terminal is silent for longer than the escape delay.
constexpr int kPause = -2;

std::vector<int> Bytes(std::string_view text) {
  std::vector<int> codes;
  for (const char ch : text) codes.push_back(static_cast<unsigned char>(ch));
  return codes;
}

std::vector<int> Cat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> codes;
  for (const std::vector<int>& part : parts) codes.insert(codes.end(), part.begin(), part.end());
  return codes;
}

// The keys KeyFromCodes makes of `codes`, read one after another the way
// CursesConsole reads them; a code put back is read again first.
std::vector<Key> KeysOf(const std::vector<int>& codes) {
  std::deque<int> input(codes.begin(), codes.end());
  const auto next = [&input] {
    if (input.empty() || input.front() == kPause) return kNoCode;
    const int code = input.front();
    input.pop_front();
    return code;
  };
  std::vector<Key> keys;
  std::optional<int> unread;
  while (!input.empty()) {
    const int first = input.front();
    input.pop_front();
    if (first == kPause) continue;
    keys.push_back(KeyFromCodes(first, next, unread));
    if (unread) input.push_front(*unread);
  }
  return keys;
}

struct Case {
  const char* name;
  std::vector<int> codes;
  std::string line;  // what the line holds when Enter follows
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"cursor keys with Ctrl, Shift, Alt", Bytes("a\x1b[1;5A\x1b[1;2D\x1b[1;3C\x1b[1;6Hb"), "ab"},
      {"function keys with modifiers", Bytes("a\x1b[15;2~\x1b[24;5~\x1b[3;5~b"), "ab"},
      {"function and cursor keys in SS3 form", Bytes("a\x1bOP\x1bOQ\x1bOA\x1bO5Db"), "ab"},
      {"the keypad in application mode",
       Bytes("\x1bOq\x1bOn\x1bOu\x1bOk\x1bOj\x1bOm\x1bOo\x1bOp\x1bOy"), "1.5+*-/09"},
      {"the keypad's Enter", Bytes("ab\x1bOMcd"), "ab"},
      {"Linux console function key", Bytes("a\x1b[[Ab"), "ab"},
      {"bracketed paste markers", Bytes("\x1b[200~x+z\x1b[201~"), "x+z"},
      {"focus reports", Bytes("a\x1b[I\x1b[Ob"), "ab"},
      {"private sequence with a long parameter run",
       Cat({Bytes("a\x1b[?"), Bytes(std::string(500, '1') + ";"), Bytes("hb")}), "ab"},
      {"keys curses knows",
       {'a', KEY_UP, KEY_F(12), KEY_DC, KEY_HOME, KEY_MOUSE, KEY_BTAB, 'b'},
       "ab"},
      {"Alt with a key curses knows", {'a', kEscapeCode, KEY_UP, 'b'}, "ab"},
      {"Alt with a cursor key, as two Escapes", Bytes("a\x1b\x1b[Ab"), "ab"},
      {"Escape alone erases the line", Cat({Bytes("abc\x1b"), {kPause}, Bytes("x")}), "x"},
      {"Escapes in a row alone erase once", Cat({Bytes("abc\x1b\x1b\x1b"), {kPause}, Bytes("x")}),
       "x"},
      {"a flood of Escapes",
       Cat({Bytes("abc"), std::vector<int>(20000, kEscapeCode), {kPause}, Bytes("x")}), "x"},
      {"Escape in front of a typed key", Bytes("abc\x1bx"), "x"},
      {"Escape in front of Backspace", Bytes("abc\x1b\x7fxy\x7f"), "x"},
      {"a sequence cut short by a pause", Cat({Bytes("a\x1b[1;"), {kPause}, Bytes("5b")}), "a5b"},
      {"a sequence cut short by Escape", Bytes("a\x1b[1\x1b[1;5Ab"), "ab"},
      {"UTF-8 letters", Bytes("x\xc3\xa9+\xe2\x82\xacz\xf0\x9f\x98\x80"), "x+z"},
      {"bytes of a non-UTF-8 code page", Bytes("x\xe9\xfc+\xa0z"), "x+z"},
      {"control characters",
       Bytes("x\t\x02\x05\x0b\x0e\x0f\x10\x11\x12\x14\x15\x16\x17\x18\x19"
             "\x1a\x1c\x1d\x1e\x1f+z"),
       "x+z"},
      {"Ctrl+@", {'x', 0, '+', 'z'}, "x+z"},
  };
  return cases;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  return testing::WordsAsName(param.param.name);
}

class TerminalCodes : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalCodes, LeaveOnlyTypedCharactersInTheLine) {
  ScreenModel screen;
  screen.MoveTo(11, 10);
  for (const Key& key : KeysOf(GetParam().codes)) screen.Press(key);
  screen.Press(Key{KeyKind::kEnter});
  LineMemory memory;
  const std::string line = ReadLine(screen, memory);
  EXPECT_EQ(line, GetParam().line);
  // The echo shows the same, and nothing after it.
  const int length = static_cast<int>(line.size());
  EXPECT_EQ(screen.Screen().TextAt(11, 10, length + 2), line + "  ");
}

INSTANTIATE_TEST_SUITE_P(Console, TerminalCodes, ::testing::ValuesIn(Cases()), CaseName);

TEST(TerminalCodes, ACodeThatEndsAnEscapeIsReadAgainAsAKeyOfItsOwn) {
  struct Step {
    std::vector<int> codes;  // an Escape first
    Key key;
    std::optional<int> unread;
  };
  const Step steps[] = {
      {{kEscapeCode}, Key{KeyKind::kEraseLine}, std::nullopt},
      {{kEscapeCode, 'x'}, Key{KeyKind::kEraseLine}, 'x'},
      {{kEscapeCode, '\r'}, Key{KeyKind::kEraseLine}, '\r'},
      {{kEscapeCode, 3}, Key{KeyKind::kEraseLine}, 3},  // Ctrl+C is not swallowed
      {{kEscapeCode, '[', 'A'}, Key{KeyKind::kIgnored}, std::nullopt},
      {{kEscapeCode, '[', '1', '\r'}, Key{KeyKind::kIgnored}, '\r'},
      {{kEscapeCode, 'O', kEscapeCode}, Key{KeyKind::kIgnored}, kEscapeCode},
      {{kEscapeCode, '[', '[', 3}, Key{KeyKind::kIgnored}, 3},
  };
  for (const Step& step : steps) {
    std::deque<int> rest(step.codes.begin() + 1, step.codes.end());
    const auto next = [&rest] {
      if (rest.empty()) return kNoCode;
      const int code = rest.front();
      rest.pop_front();
      return code;
    };
    std::optional<int> unread = 'q';  // any earlier value is dropped
    EXPECT_EQ(KeyFromCodes(step.codes.front(), next, unread), step.key) << step.codes.size();
    EXPECT_EQ(unread, step.unread) << step.codes.size();
    EXPECT_TRUE(rest.empty()) << "takes no more than the key";
  }
}

}  // namespace
}  // namespace hillcast
