// Hostile input at the form in a real terminal: refused formulas, non-ASCII
// keys, escape sequences the terminal's description does not know, control
// keys. Each ends with Ctrl+C and a terminal as it was before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostile_formula_cases.h"
#include "terminal_fault_support.h"
#include "tmux_pane.h"

namespace hillcast::testing {
namespace {

const BadFormula& CaseLabelled(std::string_view label) {
  for (const BadFormula& c : BadFormulas()) {
    if (c.label == label) return c;
  }
  throw std::logic_error("no such case");
}

void EndWithCtrlC(const TmuxPane& pane) {
  pane.Press("C-c");
  EXPECT_EQ(pane.WaitForExitCode(), 255) << pane.Screen();
  ExpectTerminalRestored(pane);
}

// The cursor is back at the formula's start, with a blank stripe.
bool AskedAgain(const TmuxPane& pane) {
  return pane.Cursor() == std::make_pair(11, 10) && pane.Text(11, 10, 68) == std::string(68, ' ');
}

TEST(HostileTerminal, RefusedFormulasShowWhyOnRow20AndAreAskedAgain) {
  TmuxPane pane;
  StartTool(pane);
  for (const char* label :
       {"number and x", "sign after times", "lone operand in a call", "two decimal points",
        "unclosed", "unknown function", "blanks only", "24 numbers", "1 and 39 zeros",
        "126 minus signs", "126 opening parentheses"}) {
    const BadFormula& c = CaseLabelled(label);
    SCOPED_TRACE(c.label);
    pane.Line(c.formula);
    const std::string expected = "column " + std::to_string(c.column) + ": ";
    const bool shown = pane.WaitFor([&] {
      const std::string message = pane.Text(3, 20, 77);
      return message.rfind(expected, 0) == 0 && message.find(c.words) != std::string::npos &&
             AskedAgain(pane);
    });
    EXPECT_TRUE(shown) << pane.Screen();
    const PaneCell cell = pane.Cells()[19][2];
    EXPECT_EQ(PcForeground(cell), 12);
    EXPECT_EQ(PcBackground(cell), 0);
  }
  pane.Line("x*z");
  EXPECT_TRUE(pane.WaitFor([&] { return pane.Cursor() == std::make_pair(11, 12); }))
      << pane.Screen();
  EXPECT_EQ(pane.Text(2, 20, 78), std::string(78, ' '));
  EndWithCtrlC(pane);
}

TEST(HostileTerminal, NonAsciiKeysAreIgnored) {
  for (const char* lang : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(lang);
    TmuxPane pane(PaneOptions{80, 25, lang, "tmux-256color"});
    StartTool(pane);
    pane.Type("x\u00e9+\u20acz\U0001F600\u00fc");
    EXPECT_TRUE(pane.WaitFor([&] {
      return pane.Text(11, 10, 4) == "x+z " && pane.Cursor() == std::make_pair(14, 10);
    })) << pane.Screen();
    pane.Press("Enter");  // accepted as typed: the form asks for x1
    EXPECT_TRUE(pane.WaitFor([&] { return pane.Cursor() == std::make_pair(11, 12); }))
        << pane.Screen();
    EndWithCtrlC(pane);
  }
}

TEST(HostileTerminal, EscapeSequencesDoNotReachTheText) {
  // "screen" describes no keys with modifiers, so curses hands their escape
  // sequences over byte by byte.
  for (const char* term : {"screen", "tmux-256color"}) {
    SCOPED_TRACE(term);
    TmuxPane pane(PaneOptions{80, 25, "C.UTF-8", term});
    StartTool(pane);
    std::string expected = "a";
    pane.Type("a");
    for (const char* key :
         {"C-Up", "S-Up", "M-Up", "C-Left", "C-S-Right", "S-F5", "C-F5", "M-F5", "C-Home", "S-Home",
          "C-DC", "F1", "F12", "Up", "Home", "NPage", "IC", "BTab"}) {
      pane.Press(key);
      pane.Type("b");
      expected += "b";
      const bool typed = pane.WaitFor(
          [&] {
            return pane.Text(11, 10, static_cast<int>(expected.size()) + 1) == expected + " ";
          },
          std::chrono::seconds(2));
      EXPECT_TRUE(typed) << key << "\n" << pane.Screen();
      if (!typed) break;
    }
    // Markers of a bracketed paste around pasted text.
    pane.Type("\x1b[200~+z\x1b[201~");
    expected += "+z";
    EXPECT_TRUE(pane.WaitFor([&] {
      return pane.Text(11, 10, static_cast<int>(expected.size()) + 1) == expected + " ";
    })) << pane.Screen();
    // Escape alone still erases the line.
    pane.Press("Escape");
    EXPECT_TRUE(pane.WaitFor([&] { return AskedAgain(pane); })) << pane.Screen();
    pane.Type("x");
    EXPECT_TRUE(pane.WaitFor([&] { return pane.Text(11, 10, 2) == "x "; })) << pane.Screen();
    EndWithCtrlC(pane);
  }
}

TEST(HostileTerminal, ControlKeysAreIgnoredAndSuspendAndQuitAreKeysToo) {
  TmuxPane pane;
  StartTool(pane);
  const int pid = pane.ChildPid();
  pane.Type("x");
  for (const char* key :
       {"Tab", "C-b", "C-e", "C-g", "C-k", "C-l", "C-n",    "C-o", "C-p", "C-q", "C-r", "C-t",
        "C-u", "C-v", "C-w", "C-x", "C-y", "C-z", "'C-\\'", "C-]", "C-^", "C-_", "C-@"}) {
    pane.Press(key);
  }
  pane.Type("+z");
  EXPECT_TRUE(pane.WaitFor([&] {
    return pane.Text(11, 10, 4) == "x+z " && pane.Cursor() == std::make_pair(14, 10);
  })) << pane.Screen();
  EXPECT_EQ(pane.ChildPid(), pid) << "the tool was stopped or ended";
  pane.Press("Enter");
  EXPECT_TRUE(pane.WaitFor([&] { return pane.Cursor() == std::make_pair(11, 12); }))
      << pane.Screen();
  EndWithCtrlC(pane);
}

}  // namespace
}  // namespace hillcast::testing
