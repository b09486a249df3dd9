// The batch tool's notes on a formula or grid that may not draw what it seems
// to say, and --explain.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "job/batch_tool.h"
#include "temp_dir.h"

namespace hillcast::testing {
namespace {

const std::string kBatch = BuildDir() + "/hillcast-batch";

// What a command prints on standard error alone.
CommandResult StandardError(const std::string& arguments) {
  // The order of the redirections matters: standard error first joins the captured stream, then
  // standard output alone is thrown away. The other way round both would go to /dev/null.
  return RunCommand("(" + kBatch + " " + arguments + " 2>&1 >/dev/null)");
}

// What a command prints on standard output alone.
CommandResult StandardOutput(const std::string& arguments) {
  return RunCommand("(" + kBatch + " " + arguments + " 2>/dev/null)");
}

// Four steps each way give 16 cells. Within half a unit of the origin the table's formulas have a
// value: 1-(x^2+z^2) stays at 0.5 or more, and x+1 never reaches zero under its negative exponent.
std::string Grid(const std::string& formula) {
  // The formula passes through a shell, where its blanks, stars and parentheses would otherwise be
  // taken as syntax.
  return "--formula " + Quoted(formula) +
         " --x1 -0.5 --z1 -0.5 --x2 0.5 --z2 0.5 --xsteps 4 --zsteps 4 --name a";
}

// Line ends are dropped, so a last line with or without one counts the same. Empty text gives an
// empty list, which is how a case without notes demands silence.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A default-made iterator is the end, so equality means there is no first entry. Hidden files
// count as entries too.
bool IsEmptyFolder(const std::filesystem::path& path) {
  return std::filesystem::directory_iterator(path) == std::filesystem::directory_iterator();
}

// Must stand above kNoteCases, whose initializer reads it: globals of one source file are
// initialized in the order they are written.
const std::string kDropped = ": \"^\" drops the fraction of its exponent";

// An empty list means that standard error must stay empty, not that it goes unchecked.
struct NoteCase {
  const char* formula;
  std::vector<std::string> notes;  // on standard error, in order
};

// A note is due only where the value changes. For x*x/4 the reading x*(x/4) is harmless, but
// sqrt(1-x^2-z^2) at x = z = 0.5 becomes sqrt(1-(0.25-0.25)) = 1 instead of sqrt(0.5). Exponents
// are cut toward zero, 2.5 to 2, except that 0.5 and -0.5 count as 1 and -1.
const NoteCase kNoteCases[] = {
    // read as written, or grouped otherwise with the same value: no note
    {"2*sin(x)+z^2", {}},
    {"x+y-z", {}},
    {"x*x/4+z*z/9", {}},
    {"sqrt(1-(x^2+z^2))", {}},
    {"-x^2+x^2^3", {}},
    {"E^(-z)+x^(4/2)", {}},
    // grouped otherwise, another value
    {"sqrt(1-x^2-z^2)", {"note: sqrt(1-x^2-z^2) reads as sqrt(1-(x^2-z^2))"}},
    {" x - y - z ", {"note: x - y - z reads as x-(y-z)"}},
    {"x/2/(z+3)", {"note: x/2/(z+3) reads as x/(2/(z+3))"}},
    {"-x-z", {"note: -x-z reads as -(x-z)"}},
    // a constant exponent with a fraction
    {"x^0.5",
     {"note: x^0.5 computes x^1" + kDropped +
      ", and a fraction alone counts as 1; for the square root write sqrt(x)"}},
    {"(x+1)^(-0.5)",
     {"note: (x+1)^(-0.5) computes (x+1)^(-1)" + kDropped + ", and a fraction alone counts as -1"}},
    {"z^P", {"note: z^P computes z^3" + kDropped}},
    // both, the grouping first
    {"x-z-1+x^2.5",
     {"note: x-z-1+x^2.5 reads as x-(z-1)+x^2.5", "note: x^2.5 computes x^2" + kDropped}},
};

TEST(BatchNotes, TellWhereTheFormulaReadsOtherwiseThanItLooks) {
  for (const NoteCase& c : kNoteCases) {
    TempDir dir;
    // Whole lists are compared, so a missing note, an extra one, a wrong order or other text on
    // standard error fails. A note is no error: the status stays 0.
    const CommandResult r = StandardError(Grid(c.formula));
    EXPECT_EQ(r.status, 0) << c.formula;
    EXPECT_EQ(Lines(r.output), c.notes) << c.formula;
  }
}

// The notes go with every run, --quiet included, and only to standard error.
TEST(BatchNotes, GoToStandardErrorAlsoWhenQuiet) {
  TempDir dir;
  // Nothing is redirected here, so the exact comparison below also shows that --quiet removes the
  // summary line while the note stays.
  const CommandResult quiet = RunCommand("(" + kBatch + " " + Grid("x-y-z") + " --quiet)");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.output, "note: x-y-z reads as x-(y-z)\n");
  const CommandResult out = StandardOutput(Grid("x-y-z"));
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The 16 cells give four triangles each; the rest of the line is left open.
  EXPECT_EQ(out.output.rfind("a.pov, a.inc: 16 cells, 64 triangles, ", 0), 0u) << out.output;
  EXPECT_EQ(out.output.find("note"), std::string::npos) << out.output;
}

TEST(BatchNotes, TellWhenTheGridHasOtherCellsThanTyped) {
  struct Case {
    // Pasted into the shell command as it stands, so a value such as $10 needs quotes of its own
    // or the shell would expand it.
    const char* grid;
    // The count is the product of the cells really walked: 1100 along x by 2 along z is 2200. Of
    // 70000 the low 16 bits are 70000-65536 = 4464, and of -65535 they are 1, hence 4464 cells.
    const char* summary;  // the start of the summary line
    std::vector<std::string> notes;
  } cases[] = {
      {"--x1 -1 --z1 -1 --x2 1 --z2 1 --xsteps 7 --zsteps 3", "a.pov, a.inc: 21 cells, ", {}},
      {"--x1 1 --x2 1.00000001 --xsteps 1000 --z1 0 --z2 1 --zsteps 2",
       "a.pov, a.inc: 2200 cells, ",
       {"note: --xsteps 1000 gives 1100 cells along x: the step is tiny beside the positions, "
        "which are rounded as they are stored"}},
      {"--z1 1 --z2 1.00000001 --zsteps 1000 --x1 0 --x2 1 --xsteps 1",
       "a.pov, a.inc: 1100 cells, ",
       {"note: --zsteps 1000 gives 1100 cells along z: the step is tiny beside the positions, "
        "which are rounded as they are stored"}},
      {"--x1 2 --x2 2 --xsteps 10 --z1 -1 --z2 1 --zsteps 10",
       "a.pov, a.inc: 0 cells, ",
       {"note: --xsteps 10 gives no cells along x: x1 and x2 are equal"}},
      // The form keeps a count's low 16 bits.
      {"--x1 -1 --z1 -1 --x2 1 --z2 1 --xsteps 70000 --zsteps -65535",
       "a.pov, a.inc: 4464 cells, ",
       {"note: --xsteps 70000 keeps its low 16 bits: 4464 cells along x",
        "note: --zsteps -65535 keeps its low 16 bits: 1 cell along z"}},
      // Without a row the x axis is never walked: only z is told.
      {"--x1 2 --x2 2 --xsteps 10 --z1 3 --z2 3 --zsteps '$10'",
       "a.pov, a.inc: 0 cells, ",
       {"note: --zsteps 16 gives no cells along z: z1 and z2 are equal"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string args = std::string("--formula 'x+z' --name a ") + c.grid;
    const CommandResult err = StandardError(args);
    EXPECT_EQ(err.status, 0) << c.grid;
    EXPECT_EQ(Lines(err.output), c.notes) << c.grid;
    // The second run repeats the first in the same folder and writes over its files; only the
    // stream that is kept differs.
    const CommandResult out = StandardOutput(args);
    EXPECT_EQ(out.output.rfind(c.summary, 0), 0u) << c.grid << ": " << out.output;
  }
}

TEST(BatchExplain, ShowsTheReadingWithOnlyTheFormulaAndWritesNothing) {
  struct Case {
    const char* formula;
    // The whole output, both streams together. The remarks come here without the "note: " that a
    // run puts before them.
    std::vector<std::string> lines;
  } cases[] = {
      {"2*sin(x)+z^2",
       {"2*sin(x)+z^2 reads as 2*sin(x)+z^2", "school arithmetic reads it the same way"}},
      {" ((x + 1.50)) ",
       {"((x + 1.50)) reads as x+1.50", "school arithmetic reads it the same way"}},
      {"x*x/4",
       {"x*x/4 reads as x*(x/4)", "school arithmetic reads it as (x*x)/4, the same value"}},
      {"sqrt(1-x^2-z^2)",
       {"sqrt(1-x^2-z^2) reads as sqrt(1-(x^2-z^2))",
        "school arithmetic reads it as sqrt((1-x^2)-z^2), another value"}},
      {"x^0.5/2",
       {"x^0.5/2 reads as x^0.5/2", "school arithmetic reads it the same way",
        "x^0.5 computes x^1" + kDropped +
            ", and a fraction alone counts as 1; for the square root write sqrt(x)"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // No grid field is given, so the formula alone must be enough. The echo loses the outer blanks
    // but keeps the inner ones, while the reading drops blanks and needless parentheses.
    const CommandResult r = RunCommand(kBatch + " --explain --formula " + Quoted(c.formula));
    EXPECT_EQ(r.status, 0) << c.formula << ": " << r.output;
    EXPECT_EQ(Lines(r.output), c.lines) << c.formula;
    EXPECT_TRUE(IsEmptyFolder(dir.path())) << c.formula;
  }
}

TEST(BatchExplain, ReadsTheGridWhenItsSixFieldsAreGiven) {
  TempDir dir;
  {
    // The inner block closes the stream, so the text is in the file before the tool starts.
    std::ofstream earlier("a.pov");
    earlier << "earlier";
  }
  const CommandResult r = RunCommand(
      kBatch + " --explain --formula x --x1 1 --x2 1.00000001 --xsteps 1000 --z1 0 --z2 1 "
               "--zsteps 10 --name a --pretty");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Lines(r.output),
            (std::vector<std::string>{
                "x reads as x", "school arithmetic reads it the same way",
                "the grid has 1100 cells along x and 10 along z",
                "--xsteps 1000 gives 1100 cells along x: the step is tiny beside the positions, "
                "which are rounded as they are stored"}));
  // The planted scene file must keep its text and no include file may appear, although --name
  // points at both.
  EXPECT_EQ(ReadFile("a.pov"), "earlier");
  EXPECT_FALSE(std::filesystem::exists("a.inc"));
  // Five of the six: the grid is not read.
  const CommandResult part =
      RunCommand(kBatch + " --explain --formula x --x1 0 --x2 1 --xsteps 4 --z1 0 --z2 1");
  EXPECT_EQ(part.status, 0) << part.output;
  EXPECT_EQ(part.output, "x reads as x\nschool arithmetic reads it the same way\n");
}

// The fields and options given are refused as in a run, with status 2.
TEST(BatchExplain, RefusesWhatARunRefuses) {
  struct Case {
    const char* args;
    // Compared with the complete output, so nothing may be printed beside the refusal. For 'x+'
    // the column is 3, the place where the operand is missing, not that of the sign. The last case
    // has a width of 2E38, above the 1.7E38 allowed.
    const char* message;
  } cases[] = {
      {"--explain", "hillcast-batch: missing --formula TEXT (see --help)\n"},
      {"--explain --formula 'x+'",
       "hillcast-batch: --formula: column 3: \"+\" has no operand after it\n"},
      {"--explain --formula 'abs(x)'",
       "hillcast-batch: --formula: column 1: unknown name \"abs\"; the functions are sin, cos, "
       "tan, sqrt and ln; for abs(x) write sqrt(x*x)\n"},
      {"--explain --formula x --x1 a", "hillcast-batch: --x1: \"a\" is not a number\n"},
      {"--explain --formula x --name union",
       "hillcast-batch: --name: \"union\" is a word POV-Ray reserves; choose another scene "
       "name\n"},
      {"--explain --formula x --decimals 40",
       "hillcast-batch: --decimals: give a whole number from 1 to 18, or auto\n"},
      {"--explain --formula x --x1 -1e38 --x2 1e38 --xsteps 1 --z1 0 --z2 1 --zsteps 1",
       "hillcast-batch: the ranges are too wide: their width must stay below 1.7E38\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const CommandResult r = RunCommand(kBatch + " " + c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.output, c.message) << c.args;
    EXPECT_TRUE(IsEmptyFolder(dir.path())) << c.args;
  }
}

// A reading that cannot be told (a closed standard output) is a failure.
TEST(BatchExplain, FailsWhenTheReadingCannotBeWritten) {
  // /dev/full can be opened but refuses what is written to it. Standard error is not redirected,
  // so the message still reaches the test.
  const CommandResult r = RunCommand("(" + kBatch + " --explain --formula x >/dev/full)");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("cannot write to standard output"), std::string::npos) << r.output;
}

// The cells of a table row "| a | b | c |", trimmed.
std::vector<std::string> Cells(const std::string& row) {
  // The first bar is cut off, or an empty cell would lead the list. Nothing follows the last bar,
  // so "| a | b | c |" gives three cells. The row must not be empty, which the caller's test for a
  // leading bar ensures.
  std::vector<std::string> cells;
  std::istringstream in(row.substr(1));
  for (std::string cell; std::getline(in, cell, '|');) {
    const std::size_t first = cell.find_first_not_of(' ');
    cells.push_back(first == std::string::npos
                        ? std::string()
                        : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
  }
  return cells;
}

// An empty result means "not a quoted cell", and the caller skips such rows. The size test keeps a
// lone backquote from serving as both ends and the length below from wrapping round.
std::string Unquoted(const std::string& cell) {
  if (cell.size() < 2 || cell.front() != '`' || cell.back() != '`') return {};
  return cell.substr(1, cell.size() - 2);
}

// The table of docs/formula-syntax.md: each formula reads as it says, and
// gives a note or none as it says.
TEST(BatchNotes, TheDocumentedReadingsAreTheTools) {
  const std::string doc = ReadFile(std::string(HILLCAST_SOURCE_DIR) + "/docs/formula-syntax.md");
  int rows = 0;
  for (const std::string& line : Lines(doc)) {
    // Headings, separators, other tables and prose fall out here and in the two tests below; only
    // rows with two quoted cells and a "none" or "yes" are run.
    if (line.rfind("| `", 0) != 0) continue;
    const std::vector<std::string> cells = Cells(line);
    if (cells.size() != 3) continue;
    const std::string formula = Unquoted(cells[0]), reading = Unquoted(cells[1]);
    const bool none = cells[2].rfind("none", 0) == 0, yes = cells[2].rfind("yes", 0) == 0;
    if (formula.empty() || reading.empty() || (!none && !yes)) continue;
    ++rows;
    TempDir dir;
    const CommandResult r = RunCommand(kBatch + " --explain --formula " + Quoted(formula));
    // Must stop the test when nothing was printed, since the next line reads the first element.
    ASSERT_FALSE(Lines(r.output).empty()) << formula;
    EXPECT_EQ(Lines(r.output)[0], formula + " reads as " + reading);
    const CommandResult run = StandardError(Grid(formula));
    // Two truths are compared: the run is without a note exactly when the row says "none".
    EXPECT_EQ(run.output.find("note: ") == std::string::npos, none)
        << formula << ": " << run.output;
  }
  // Without a lower bound, a change in the table's layout would skip the rows and the test would
  // pass having checked nothing.
  EXPECT_GE(rows, 10);
}

// The example of --explain in docs/formula-syntax.md is what the tool prints.
TEST(BatchNotes, TheDocumentedExplanationIsTheTools) {
  const std::vector<std::string> doc =
      Lines(ReadFile(std::string(HILLCAST_SOURCE_DIR) + "/docs/formula-syntax.md"));
  // The four blanks are the indent of a code block. The indented lines after the prompt are the
  // expected output, up to the first line without that indent, so a second command needs such a
  // line before it.
  const std::string prompt = "    $ hillcast-batch ";
  int examples = 0;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    if (doc[i].rfind(prompt, 0) != 0) continue;
    ++examples;
    std::string shown;
    for (std::size_t j = i + 1; j < doc.size() && doc[j].rfind("    ", 0) == 0; ++j) {
      shown += doc[j].substr(4) + "\n";
    }
    // The rest of the line goes to the shell unchanged, so the quoting shown in the document is
    // tested as well.
    const CommandResult r = RunCommand(kBatch + " " + doc[i].substr(prompt.size()));
    EXPECT_EQ(r.output, shown) << doc[i];
  }
  EXPECT_GE(examples, 1);
}

}  // namespace
}  // namespace hillcast::testing
