// The interactive tool in a real terminal: tmux runs it in a shell, the test
// types into it and reads the screen back.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/generated_locale.h"
#include "tmux_pane.h"

namespace hillcast::testing {
namespace {

const std::string kHillcast = (BuildDir() / "hillcast").string();
const std::string kBatch = (BuildDir() / "hillcast-batch").string();
// The tool between two records of the terminal's settings; "SAVED=42" tells
// that the second one is written.
const std::string kCommandLine = "stty -a > stty.before; " + kHillcast +
                                 "; echo EXIT=$?; stty -a > stty.after; echo SAVED=$((6*7))";

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts the tool and waits until the form waits for the formula.
void StartTool(const TmuxPane& pane) {
  pane.Line(kCommandLine);
  ASSERT_TRUE(pane.WaitFor([&] {
    return pane.Cursor() == std::make_pair(11, 10) &&
           pane.Screen().find("DONE    %") != std::string::npos;
  })) << pane.Screen();
}

void TypeLines(const TmuxPane& pane, std::initializer_list<std::string_view> lines) {
  for (const std::string_view line : lines) pane.Line(line);
}

void ExpectTerminalRestored(const TmuxPane& pane) {
  ASSERT_TRUE(pane.WaitForText("SAVED=42")) << pane.Screen();
  EXPECT_EQ(FileText(pane.dir() / "stty.before"), FileText(pane.dir() / "stty.after"));
}

struct Shown {
  std::string text;
  int foreground;
  int background;
};

int GlyphCount(std::string_view text) {
  int count = 0;
  for (const char ch : text) count += (static_cast<unsigned char>(ch) & 0xc0) != 0x80;
  return count;
}

void ExpectShown(const TmuxPane& pane, int column, int row, const Shown& shown) {
  const auto cells = pane.Cells();
  const int length = GlyphCount(shown.text);
  EXPECT_EQ(pane.Text(column, row, length), shown.text) << column << "," << row;
  for (int c = column; c < column + length; ++c) {
    const PaneCell& cell = cells[row - 1][c - 1];
    EXPECT_EQ(PcForeground(cell), shown.foreground) << shown.text << " at " << c << "," << row;
    EXPECT_EQ(PcBackground(cell), shown.background) << shown.text << " at " << c << "," << row;
  }
}

void ExpectForm(const TmuxPane& pane) {
  ExpectShown(pane, 32, 2, {"HILLCAST 2.1", 11, 0});
  EXPECT_EQ(pane.Text(23, 3, 32).size(), 32u);
  EXPECT_NE(pane.Text(23, 3, 1), " ");
  EXPECT_NE(pane.Text(54, 3, 1), " ");
  EXPECT_EQ(pane.Text(55, 3, 1), " ");
  ExpectShown(pane, 1, 1, {"\u2554\u2550", 3, 0});
  ExpectShown(pane, 80, 5, {"\u255d", 3, 0});
  ExpectShown(pane, 1, 6, {"\u2554", 3, 0});
  ExpectShown(pane, 1, 24, {"\u255a", 3, 0});
  ExpectShown(pane, 80, 15, {"\u2551", 3, 0});
  ExpectShown(pane, 3, 10, {"f(x,z)=", 15, 0});
  ExpectShown(pane, 41, 16, {"Zsteps=", 15, 0});
  ExpectShown(pane, 3, 18, {"Name  :", 15, 0});
  ExpectShown(pane, 11, 10, {std::string(68, ' '), 15, 3});
  ExpectShown(pane, 50, 14, {std::string(29, ' '), 15, 3});
  ExpectShown(pane, 40, 14, {" ", 3, 0});
  ExpectShown(pane, 3, 21, {"\u2554\u2550", 3, 0});
  ExpectShown(pane, 5, 22, {"DONE    %", 15, 0});
}

TEST(Terminal, TheFormIsDrawnInItsPlacesAndColours) {
  // With 256 colours the bright ones are colours of their own; with 8 they
  // are bold.
  for (const char* term : {"tmux-256color", "screen"}) {
    SCOPED_TRACE(term);
    TmuxPane pane(PaneOptions{80, 25, "C.UTF-8", term});
    StartTool(pane);
    ExpectForm(pane);
    pane.Press("C-c");
    EXPECT_EQ(pane.WaitForExitCode(), 255);
  }
}

// The eight fields of the run that both tools make.
constexpr std::string_view kFields[] = {"2*sin(x)+z^2", "-1", "-1", "1", "1", "10", "8", "demo"};

TEST(Terminal, AWholeRunEndsWithReadyTheFarewellAndTheKeyLeftForTheShell) {
  TmuxPane pane;
  StartTool(pane);
  for (const std::string_view field : kFields) pane.Line(field);
  ASSERT_TRUE(pane.WaitForText("Ready! Press any key to exit.")) << pane.Screen();
  ExpectShown(pane, 5, 22, {"DONE 100%", 15, 0});
  ExpectShown(pane, 40, 22, {"Ready! Press any key to exit.", 12, 0});
  pane.Type("q");
  EXPECT_EQ(pane.WaitForExitCode(), 0) << pane.Screen();
  ExpectShown(pane, 1, 1, {"Thanx for using HILLCAST. Goodbye...", 7, 0});
  const auto cells = pane.Cells();
  EXPECT_FALSE(cells[0][25].blink);
  for (int column = 27; column <= 36; ++column) EXPECT_TRUE(cells[0][column - 1].blink) << column;
  EXPECT_EQ(pane.Text(1, 2, 6), "EXIT=0");
  ExpectTerminalRestored(pane);
  // The key that ended the wait was left for the shell.
  EXPECT_TRUE(pane.WaitFor([&] { return pane.Screen().find("$ q") != std::string::npos; }))
      << pane.Screen();
  EXPECT_TRUE(std::filesystem::exists(pane.dir() / "demo.pov"));
  EXPECT_TRUE(std::filesystem::exists(pane.dir() / "demo.inc"));
}

// Runs the batch tool on `fields` in the folder "batch", the form in the
// pane's own folder, and compares the files.
void ExpectTheFilesOfTheBatchTool(const TmuxPane& pane, const std::vector<std::string>& fields,
                                  const std::string& options_given = "") {
  std::filesystem::create_directory(pane.dir() / "batch");
  std::string batch = "cd " + Quoted((pane.dir() / "batch").string()) + " && " + kBatch +
                      " --quiet " + options_given;
  const char* options[] = {"--formula", "--x1",     "--z1",     "--x2",
                           "--z2",      "--xsteps", "--zsteps", "--name"};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    batch += std::string(" ") + options[i] + " " + Quoted(fields[i]);
  }
  ASSERT_EQ(std::system((batch + " > /dev/null 2>&1").c_str()), 0) << batch;
  if (options_given.empty()) {
    StartTool(pane);
  } else {
    pane.Line(kHillcast + " " + options_given + "; echo EXIT=$?");
    ASSERT_TRUE(pane.WaitFor([&] { return pane.Cursor() == std::make_pair(11, 10); }))
        << pane.Screen();
    ExpectForm(pane);  // the same form, whatever the options
  }
  for (const std::string& field : fields) pane.Line(field);
  ASSERT_TRUE(pane.WaitForText("Ready!")) << pane.Screen();
  pane.Press("Enter");
  ASSERT_EQ(pane.WaitForExitCode(), 0);
  for (const auto& entry : std::filesystem::directory_iterator(pane.dir() / "batch")) {
    const std::string file = entry.path().filename();
    EXPECT_TRUE(FileText(pane.dir() / file) == FileText(entry.path())) << file;
  }
}

// The picture options on the form's command line come from the batch tool's
// option table: the files are byte for byte the batch tool's.
TEST(Terminal, TheFilesOfThePictureOptionsAreThoseOfTheBatchTool) {
  const char* options[] = {"--pretty", "--pretty --format union --height-scale 3",
                           "--decimals 5 --normals unit --holes", "--format obj"};
  for (const char* given : options) {
    SCOPED_TRACE(given);
    TmuxPane pane;
    ExpectTheFilesOfTheBatchTool(
        pane, std::vector<std::string>(std::begin(kFields), std::end(kFields)), given);
  }
}

// What POV-Ray will not draw of the fitted mesh2 is told as the batch tool
// tells it, on standard error once the form is gone; the form is the same.
TEST(Terminal, APictureThatPovRayWillNotDrawIsToldAfterTheForm) {
  TmuxPane pane;
  pane.Line(kHillcast + " --pretty; echo EXIT=$?");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Cursor() == std::make_pair(11, 10); }))
      << pane.Screen();
  ExpectForm(pane);
  TypeLines(pane, {"x/10+z/10", "0", "0", "10000000", "10000000", "10", "10", "huge"});
  ASSERT_TRUE(pane.WaitForText("Ready!")) << pane.Screen();
  pane.Press("Enter");
  ASSERT_EQ(pane.WaitForExitCode(), 0);
  EXPECT_TRUE(pane.WaitForText("note: POV-Ray draws no part of a mesh2 farther than 1e7"))
      << pane.Screen();
  EXPECT_TRUE(std::filesystem::exists(pane.dir() / "huge.pov"));
}

TEST(Terminal, TheFilesAreThoseOfTheBatchTool) {
  TmuxPane pane;
  ExpectTheFilesOfTheBatchTool(pane,
                               std::vector<std::string>(std::begin(kFields), std::end(kFields)));
}

// Under a locale with a decimal comma the form reads, writes and reports
// numbers as in the C locale. The constant surface's normals lie a hair
// beyond -0.005 in y: written "-0.01" only where "0.01" is read back right.
TEST(Terminal, ALocaleWithADecimalCommaChangesNothing) {
  for (const char* locale : kCommaLocales) {
    SCOPED_TRACE(locale);
    GeneratedLocales locales;
    if (!locales.Make(locale)) GTEST_SKIP() << "localedef cannot build " << locale;
    TmuxPane pane;
    pane.Line("export LOCPATH=" + Quoted(locales.dir().string()) + " LC_ALL=" + locale);
    pane.Line("clear; /usr/bin/printf '%.1f\\n' 2.5");
    ASSERT_TRUE(pane.WaitForText("2,5")) << "the locale is not in use:\n" << pane.Screen();
    ExpectTheFilesOfTheBatchTool(pane, {"1", "0", "0", "0.25", "0.5", "10", "10", "flat"});
    EXPECT_NE(FileText(pane.dir() / "flat.inc").find("<0.00, -0.01, 0.00>"), std::string::npos);
    pane.Line("clear");
    StartTool(pane);
    TypeLines(pane, {"1/(x-0.5)", "0", "0", "0.5", "0.5", "1", "1", "fails"});
    EXPECT_EQ(pane.WaitForExitCode(), 200);
    EXPECT_TRUE(pane.WaitForText("has no value at x = 0.50, z = 0.00: division by zero"))
        << pane.Screen();
  }
}

// 80 x 24 shows rows 1 to 24 of the screen, and scrolls as the screen does:
// with x1 = x2 the ten rows of the sweep walk the cursor down and scroll it.
TEST(Terminal, EightyByTwentyFourShowsTheFirst24RowsAndScrollsWithThem) {
  TmuxPane full(PaneOptions{80, 25, "C.UTF-8", "tmux-256color"});
  TmuxPane usual(PaneOptions{80, 24, "C.UTF-8", "tmux-256color"});
  for (const TmuxPane* pane : {&full, &usual}) {
    StartTool(*pane);
    TypeLines(*pane, {"x*z", "1", "0", "1", "1", "4", "10", "rows"});
    ASSERT_TRUE(pane->WaitForText("Ready!")) << pane->Screen();
  }
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(usual.Row(row), full.Row(row)) << row;
  // Scrolled up by 4 rows; "100" still goes to row 22.
  EXPECT_EQ(full.Text(5, 18, 9), "DONE    %") << full.Screen();
  EXPECT_EQ(full.Text(10, 22, 3), "100") << full.Screen();
  usual.Type("q");
  EXPECT_EQ(usual.WaitForExitCode(), 0) << usual.Screen();
}

// The numeric keypad types as the main keys do, whether the terminal's
// description names its keys (xterm), lacks them (tmux, screen) or has no
// keypad mode at all (linux, where an application-mode sequence that comes
// anyway is still read).
TEST(Terminal, TheNumericKeypadTypesLikeTheMainKeys) {
  for (const char* term : {"tmux-256color", "xterm-256color", "screen", "vt100", "linux"}) {
    SCOPED_TRACE(term);
    TmuxPane pane(PaneOptions{80, 25, "C.UTF-8", term});
    StartTool(pane);
    pane.Press("KP1 KP. KP5 KP+ KP2 KP* KP3 KP- KP4 KP/ KP6 KP7 KP8 KP9 KP0");
    pane.Type("\033Oq\033Ol");  // application-mode 1, then the keypad comma (not taken)
    ASSERT_TRUE(pane.WaitFor([&] { return pane.Text(11, 10, 17) == "1.5+2*3-4/678901 "; }))
        << pane.Screen();
    pane.Press("KPEnter");
    EXPECT_TRUE(pane.WaitFor([&] { return pane.Cursor() == std::make_pair(11, 12); }))
        << pane.Screen();
    pane.Press("C-c");
    EXPECT_EQ(pane.WaitForExitCode(), 255);
  }
}

// vt100's and vt102's cursor address ends in a delay, "$<5>", that only
// tputs understands: the cursor placement the tool writes itself once curses
// has ended must not show it as text, at Ctrl+C or at the normal ending.
TEST(Terminal, ADelayInTheTerminalsDescriptionIsNeverWrittenAsText) {
  for (const char* term : {"vt100", "vt102"}) {
    for (const bool normal : {false, true}) {
      SCOPED_TRACE(std::string(term) + (normal ? ", the normal ending" : ", Ctrl+C"));
      TmuxPane pane(PaneOptions{80, 25, "C.UTF-8", term});
      StartTool(pane);
      if (normal) {
        TypeLines(pane, {"x", "0", "0", "1", "1", "1", "1", "delay"});
        ASSERT_TRUE(pane.WaitForText("Ready!")) << pane.Screen();
        pane.Type("q");
      } else {
        pane.Type("x");
        ASSERT_TRUE(pane.WaitFor([&] { return pane.Text(11, 10, 1) == "x"; })) << pane.Screen();
        pane.Press("C-c");
      }
      EXPECT_EQ(pane.WaitForExitCode(), normal ? 0 : 255) << pane.Screen();
      EXPECT_EQ(pane.Screen().find("$<"), std::string::npos) << pane.Screen();
    }
  }
}

// Ctrl+C and a key right behind it, in one burst: the key is neither echoed
// nor used, nor left for the shell.
TEST(Terminal, AKeyInTheSameBurstAsCtrlCIsDropped) {
  TmuxPane pane;
  StartTool(pane);
  pane.Type("2*x");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Text(11, 10, 3) == "2*x"; }));
  pane.Press("C-c z");
  EXPECT_EQ(pane.WaitForExitCode(), 255);
  EXPECT_EQ(pane.Text(11, 10, 6), "2*x^C ");
  ASSERT_TRUE(pane.WaitForText("SAVED=42"));
  EXPECT_EQ(pane.Row(13).substr(0, 3), "$  ") << pane.Screen();
  // At the final wait, the key does not end the tool as a key would.
  pane.Line("clear");
  StartTool(pane);
  TypeLines(pane, {"x", "0", "0", "1", "1", "1", "1", "burst"});
  ASSERT_TRUE(pane.WaitForText("Ready!")) << pane.Screen();
  pane.Press("C-c q");
  EXPECT_EQ(pane.WaitForExitCode(), 255) << pane.Screen();
  ASSERT_TRUE(pane.WaitForText("SAVED=42"));
  EXPECT_EQ(pane.Screen().find("$ q"), std::string::npos) << pane.Screen();
}

struct EdgeCase {
  const char* name;
  PaneOptions options;
  std::function<void(const TmuxPane&)> run;
};

void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

const EdgeCase kEdgeCases[] = {
    {"EnterAloneWaitsAtTheSamePlace",
     {},
     [](const TmuxPane& pane) {
       StartTool(pane);
       pane.Press("Enter");
       pane.Press("Enter");
       pane.Type("x");
       EXPECT_TRUE(pane.WaitFor([&] { return pane.Text(11, 10, 1) == "x"; })) << pane.Screen();
       EXPECT_EQ(pane.Cursor(), std::make_pair(12, 10));
       EXPECT_EQ(pane.Text(1, 11, 3), "\u2551  ");
     }},
    {"AnUnreadableNumberBlanksOnlyTheStripe",
     {},
     [](const TmuxPane& pane) {
       StartTool(pane);
       TypeLines(pane, {"x", "1.5x" + std::string(40, '7')});
       EXPECT_TRUE(pane.WaitFor([&] {
         return pane.Cursor() == std::make_pair(11, 12) && pane.Text(11, 12, 1) == " ";
       })) << pane.Screen();
       ExpectShown(pane, 11, 12, {std::string(29, ' '), 15, 3});
       EXPECT_EQ(pane.Text(40, 12, 15), std::string(15, '7'));
     }},
    {"ATrailingBlankMakesANumberUnreadable",
     {},
     [](const TmuxPane& pane) {
       StartTool(pane);
       TypeLines(pane, {"x", "1.5 "});
       EXPECT_TRUE(pane.WaitFor([&] {
         return pane.Cursor() == std::make_pair(11, 12) && pane.Text(11, 12, 3) == "   ";
       })) << pane.Screen();
       pane.Line("1.5");
       EXPECT_TRUE(pane.WaitFor([&] { return pane.Cursor() == std::make_pair(50, 12); }));
     }},
    {"DollarTenGivesSixteenCellsAndTheNameIsCut",
     {},
     [](const TmuxPane& pane) {
       StartTool(pane);
       TypeLines(pane, {"x*z", "0", "0", "1", "1", "$10", "1", "scene.pov"});
       ASSERT_TRUE(pane.WaitForText("Ready!")) << pane.Screen();
       pane.Type("q");
       ASSERT_EQ(pane.WaitForExitCode(), 0);
       const std::string mesh = FileText(pane.dir() / "scene.inc");
       std::size_t triangles = 0;
       for (std::size_t at = mesh.find("smooth_triangle"); at != std::string::npos;
            at = mesh.find("smooth_triangle", at + 1)) {
         ++triangles;
       }
       EXPECT_EQ(triangles, 4u * 16u);
       EXPECT_TRUE(std::filesystem::exists(pane.dir() / "scene.pov"));
     }},
    {"The127thKeyIsIgnored",
     {},
     [](const TmuxPane& pane) {
       StartTool(pane);
       pane.Type(std::string(125, 'a') + "bcde");
       EXPECT_TRUE(pane.WaitFor([&] { return pane.Text(56, 11, 1) == "b"; })) << pane.Screen();
       EXPECT_EQ(pane.Text(57, 11, 3), "   ");
       EXPECT_EQ(pane.Cursor(), std::make_pair(57, 11));
     }},
    {"CtrlCEndsWith255AndRestoresTheTerminal",
     {},
     [](const TmuxPane& pane) {
       StartTool(pane);
       pane.Type("2*x");
       ASSERT_TRUE(pane.WaitFor([&] { return pane.Text(11, 10, 3) == "2*x"; }));
       pane.Press("C-c");
       EXPECT_EQ(pane.WaitForExitCode(), 255);
       EXPECT_EQ(pane.Text(14, 10, 2), "^C");
       EXPECT_EQ(pane.Text(1, 11, 6), "EXIT=2");
       ExpectTerminalRestored(pane);
     }},
    {"TerminationRestoresTheTerminal",
     {},
     [](const TmuxPane& pane) {
       StartTool(pane);
       const int pid = pane.ChildPid();
       ASSERT_GT(pid, 0);
       kill(pid, SIGTERM);
       EXPECT_EQ(pane.WaitForExitCode(), 128 + SIGTERM);
       ExpectTerminalRestored(pane);
     }},
    {"ARunTimeErrorIsReportedAfterTheConsoleIsClosed",
     {},
     [](const TmuxPane& pane) {
       std::filesystem::create_directory(pane.dir() / "demo.pov");  // cannot be created as a file
       StartTool(pane);
       TypeLines(pane, {"x", "0", "0", "1", "1", "2", "2", "demo"});
       const int code = pane.WaitForExitCode();
       const std::string screen = pane.Screen();
       const std::size_t report = screen.find("Runtime error ");
       ASSERT_NE(report, std::string::npos) << screen;
       EXPECT_EQ(code, std::stoi(screen.substr(report + 14, 3)));
       EXPECT_NE(code, 0);
       EXPECT_NE(screen.find(" at ", report), std::string::npos);
       ExpectTerminalRestored(pane);
     }},
    {"AFormulaWithoutValueEndsTheRunWithItsMessage",
     {},
     [](const TmuxPane& pane) {
       StartTool(pane);
       TypeLines(pane, {"1/x", "-1", "-1", "1", "1", "2", "2", "demo"});
       EXPECT_EQ(pane.WaitForExitCode(), 200);
       EXPECT_TRUE(pane.WaitForText("division by zero")) << pane.Screen();
       ExpectTerminalRestored(pane);
     }},
    {"ARefusedFormulaShowsItsMessage",
     {},
     [](const TmuxPane& pane) {
       StartTool(pane);
       pane.Line("2+*x");
       EXPECT_TRUE(pane.WaitForText("column 3: ")) << pane.Screen();
       EXPECT_EQ(pane.Text(3, 20, 10), "column 3: ");
       EXPECT_EQ(pane.Cursor(), std::make_pair(11, 10));
       ExpectShown(pane, 11, 10, {std::string(68, ' '), 15, 3});
     }},
    {"ASmallTerminalIsRefusedBeforeAnythingIsDrawn",
     {60, 20, "C.UTF-8", "tmux-256color"},
     [](const TmuxPane& pane) {
       pane.Line(kCommandLine);
       const int code = pane.WaitForExitCode();
       EXPECT_NE(code, 0);
       EXPECT_NE(code, -1);
       const std::string screen = pane.Screen();
       // The message docs/interactive.md quotes, wrapped at the pane's 60 columns.
       const std::string doc = FileText(std::string(HILLCAST_SOURCE_DIR) + "/docs/interactive.md");
       const std::size_t quoted = doc.find("\"HILLCAST needs");
       ASSERT_NE(quoted, std::string::npos);
       std::string message = doc.substr(quoted + 1, doc.find('"', quoted + 1) - quoted - 1);
       std::replace(message.begin(), message.end(), '\n', ' ');
       for (std::size_t at; (at = message.find("  ")) != std::string::npos;) message.erase(at, 1);
       std::string joined = screen;
       joined.erase(std::remove(joined.begin(), joined.end(), '\n'), joined.end());
       EXPECT_NE(joined.find(message), std::string::npos) << message << "\n" << screen;
       EXPECT_EQ(screen.find("HILLCAST 2.1"), std::string::npos) << screen;
     }},
    {"FramesAreAsciiWithoutUtf8",
     {80, 25, "C", "tmux-256color"},
     [](const TmuxPane& pane) {
       StartTool(pane);
       EXPECT_EQ(pane.Text(1, 1, 3), "+--");
       EXPECT_EQ(pane.Text(1, 2, 1), "|");
       EXPECT_EQ(pane.Text(80, 24, 1), "+");
     }},
};

class TerminalEdgeCase : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(TerminalEdgeCase, Holds) {
  TmuxPane pane(GetParam().options);
  GetParam().run(pane);
  if (HasFailure()) ADD_FAILURE() << "screen:\n" << pane.Screen();
}

INSTANTIATE_TEST_SUITE_P(Tool, TerminalEdgeCase, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& param) {
                           return param.param.name;
                         });

}  // namespace
}  // namespace hillcast::testing
