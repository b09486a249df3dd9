// The batch tool as a user meets it: options, messages, exit codes, files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/generated_locale.h"
#include "job/batch_tool.h"
#include "temp_dir.h"

namespace hillcast::testing {
namespace {

// Golden files are read from the source tree, while a run's own files are read by relative name
// from the test's temporary folder.
const std::string kGolden = std::string(HILLCAST_SOURCE_DIR) + "/tests/job/golden/";

// Bounds and counts stay as text because they go to the command line as a user would type them, so
// the parsing of the fields is under test as well. The name does three jobs: it is the scene name
// passed to the tool, the stem of the two golden files and the suffix of the test's name.
struct GoldenCase {
  const char* name;  // golden/NAME.pov and golden/NAME.inc
  const char* formula;
  const char* x1;
  const char* z1;
  const char* x2;
  const char* z2;
  const char* xsteps;
  const char* zsteps;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as GoldenCase. Without it a failing case would be shown as the raw bytes of a struct
// of pointers.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name << ": " << c.formula; }

class GoldenFiles : public ::testing::TestWithParam<GoldenCase> {};

// GoogleTest wants these suffixes unique within the suite and made of letters, digits and
// underscores, so a new case's name must keep to that as well as being a scene name the tool
// accepts.
std::string GoldenName(const ::testing::TestParamInfo<GoldenCase>& param) {
  return param.param.name;
}

// The run must succeed before the files are compared, hence the ASSERT. Inside the loop the first
// ReadFile takes the fresh file from the temporary folder and the second its golden twin. Line
// ends and number forms count too, so a deliberate change of the output format needs new golden
// files.
TEST_P(GoldenFiles, MatchByteForByte) {
  const GoldenCase& c = GetParam();
  TempDir dir;
  const CommandResult r =
      RunBatch(c.formula, c.x1, c.z1, c.x2, c.z2, c.xsteps, c.zsteps, c.name, "--quiet");
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* ext : {".pov", ".inc"}) {
    SCOPED_TRACE(std::string(c.name) + ext);
    EXPECT_EQ(ReadFile(std::string(c.name) + ext), ReadFile(kGolden + c.name + ext));
  }
}

// Apart from the ordinary 10 x 10 demo, the cases sit at edges: "single" is one cell, "flat" has
// x1 = x2 = 2 and so no width along x, "const" has the same height everywhere, and "linear" has a
// constant slope along x.
INSTANTIATE_TEST_SUITE_P(
    Reviewed, GoldenFiles,
    ::testing::Values(GoldenCase{"demo", "2*sin(x)+z^2", "-1", "-1", "1", "1", "10", "10"},
                      GoldenCase{"single", "2*sin(x)+z^2", "-1", "-1", "1", "1", "1", "1"},
                      GoldenCase{"flat", "x*z", "2", "-1", "2", "1", "10", "10"},
                      GoldenCase{"const", "1", "0", "0", "1", "1", "2", "2"},
                      GoldenCase{"linear", "x", "0", "0", "2", "2", "2", "2"}),
    GoldenName);

TEST(BatchTool, RefusesBadFieldsNamingTheOption) {
  // The option is the text that must turn up in the message, so the entries with a colon are
  // stricter: "--x1: " also shows that the message is about that field. Some values are close to
  // good ones: "1.5 " fails by its trailing blank, and ".pov" leaves no name once it is cut before
  // its first dot. The 127 character number is 126 zeros and a 1, which would be a plain 1 but for
  // its length.
  struct Case {
    const char* option;
    std::string args;
  } cases[] = {
      {"--formula", "--formula 'x+' --x1 0 --z1 0 --x2 1 --z2 1 --xsteps 2 --zsteps 2 --name a"},
      {"--x1", "--formula x --x1 '1.5 ' --z1 0 --x2 1 --z2 1 --xsteps 2 --zsteps 2 --name a"},
      {"--z2", "--formula x --x1 0 --z1 0 --x2 1 --z2 1e39 --xsteps 2 --zsteps 2 --name a"},
      {"--xsteps", "--formula x --x1 0 --z1 0 --x2 1 --z2 1 --xsteps 2.5 --zsteps 2 --name a"},
      {"--zsteps", "--formula x --x1 0 --z1 0 --x2 1 --z2 1 --xsteps 2 --zsteps 65536 --name a"},
      {"--name", "--formula x --x1 0 --z1 0 --x2 1 --z2 1 --xsteps 2 --zsteps 2 --name union"},
      {"--name", "--formula x --x1 0 --z1 0 --x2 1 --z2 1 --xsteps 2 --zsteps 2 --name a/b"},
      {"--name", "--formula x --x1 0 --z1 0 --x2 1 --z2 1 --xsteps 2 --zsteps 2 --name .pov"},
      {"--zsteps", "--formula x --x1 0 --z1 0 --x2 1 --z2 1 --xsteps 2 --name a"},
      {"--colour", "--colour red"},
      {"--decimals", "--formula x --x1 0 --z1 0 --x2 1 --z2 1 --xsteps 2 --zsteps 2 --name a "
                     "--decimals 40"},
      // A field at fault is told before an option at fault.
      {"--x1: ", "--formula x --x1 a --z1 0 --x2 1 --z2 1 --xsteps 2 --zsteps 2 --name a "
                 "--decimals 40"},
      // No field takes more than the form's line holds.
      {"--x1: column 127: ", "--formula x --x1 " + std::string(126, '0') +
                                 "1 --z1 0 --x2 1 "
                                 "--z2 1 --xsteps 2 --zsteps 2 --name a"},
      {"--name: column 127: ", "--formula x --x1 0 --z1 0 --x2 1 --z2 1 --xsteps 2 --zsteps 2 "
                               "--name " +
                                   std::string(127, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // A new folder for each case, so that the emptiness check below speaks of this run alone.
    TempDir dir;
    const CommandResult r = RunCommand(BuildDir() + "/hillcast-batch " + c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find(c.option), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing may be written";
  }
}

TEST(BatchTool, MessagesShowTypedBytesWithoutSendingThemToTheTerminal) {
  TempDir dir;
  // The shell's printf turns \033 and \007 into real ESC and BEL bytes, which makes the value of
  // --x1 the sequence that sets a terminal's window title. The doubled backslashes keep C++ from
  // converting them first.
  const CommandResult r = RunCommand(
      BuildDir() + "/hillcast-batch --formula x --x1 \"$(printf '\\033]0;title\\007')\" --z1 0 "
                   "--x2 1 --z2 1 --xsteps 2 --zsteps 2 --name a");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("--x1: \"\\x1B]0;title\\x07\" is not a number"), std::string::npos)
      << r.output;
  // The message must spell the bytes out, as \x1B and \x07, and the raw ESC must not appear
  // anywhere in the output, not even in a second echo of the value.
  EXPECT_EQ(r.output.find('\033'), std::string::npos);
}

TEST(BatchTool, RefusesANameThatHidesAStandardIncludeFile) {
  TempDir dir;
  // The name is cut before its dot, so "colors.pov" gives the scene name "colors" and with it an
  // include file colors.inc. POV-Ray ships a file of that name, and a scene beside ours that
  // includes it could pick up the wrong one.
  const CommandResult r = RunBatch("x", "0", "0", "1", "1", "2", "2", "colors.pov");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output,
            "hillcast-batch: --name: \"colors.inc\" would hide POV-Ray's own file; choose another "
            "scene name\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The batch tool sets no locale: under one with a decimal comma its files,
// its summary and its messages are those of the C locale.
TEST(BatchTool, ALocaleWithADecimalCommaChangesNothing) {
  // The locale is built for the test because a machine may not have it installed. Where localedef
  // cannot build it the test is skipped, as nothing could then be shown.
  GeneratedLocales locales;
  if (!locales.Make("de_DE.UTF-8")) GTEST_SKIP() << "localedef cannot build de_DE.UTF-8";
  // A prefix of shell assignments, in force for the one command it stands before. LC_ALL overrides
  // the other LC_ variables and LANG, whatever the caller's environment holds.
  const std::string comma = "LOCPATH=" + Quoted(locales.dir().string()) + " LC_ALL=de_DE.UTF-8 ";
  // A check of the setup itself: unless another program really prints 2,5 under this prefix, the
  // comparisons below would pass without a decimal comma ever having been in play. The full path
  // runs the external printf rather than the shell's builtin.
  ASSERT_EQ(RunCommand(comma + "/usr/bin/printf '%.1f' 2.5").output, "2,5");
  TempDir dir;
  const std::string run = BuildDir() + "/hillcast-batch --formula 1 --x1 0 --z1 0 --x2 0.25 "
                                       "--z2 0.5 --xsteps 10 --zsteps 10 --name ";
  ASSERT_EQ(RunCommand(run + "c --quiet").status, 0);
  const CommandResult r = RunCommand(comma + run + "de");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::size_t seconds = r.output.rfind(" s\n");  // "..., 0.01 s"
  ASSERT_NE(seconds, std::string::npos) << r.output;
  // The index seconds is that of the blank before the "s". With two decimals, as in "0.01 s", the
  // digits stand at -1 and -2 and the decimal sign at -3.
  EXPECT_EQ(r.output[seconds - 3], '.') << r.output;
  std::string c = ReadFile("c.inc"), de = ReadFile("de.inc");
  // The two runs differ in their scene names, so the declared name is evened out before comparing;
  // 12 is the length of "#declare de=". If the text were missing, find would give npos and replace
  // would throw, which also fails the test.
  de.replace(de.find("#declare de="), 12, "#declare c=");
  EXPECT_TRUE(c == de);
  // One step from 0 to 0.5 puts a grid point at x = 0.5, where the divisor is zero. The message
  // must show 0.50 with a point although the comma locale is set.
  const CommandResult failure = RunCommand(comma + BuildDir() +
                                           "/hillcast-batch --formula "
                                           "'1/(x-0.5)' --x1 0 --z1 0 --x2 0.5 --z2 0.5 --xsteps 1 "
                                           "--zsteps 1 --name f");
  EXPECT_EQ(failure.output,
            "hillcast-batch: f(x,z) = 1/(x-0.5) has no value at x = 0.50, z = 0.00: division by "
            "zero\n");
}

TEST(BatchTool, TakesFieldsAsTheFormDoes) {
  TempDir dir;
  // "$10" is 16 cells, the name is cut before its first ".", reversed bounds.
  const CommandResult r = RunBatch("x", "1", "1", "-1", "-1", "$10", "1", "scene.pov", "--quiet");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string inc = ReadFile("scene.inc");
  int records = 0;
  // Moving p one past the start of a match makes the next find look for the following record. Each
  // cell gives four triangles, so 16 x 1 cells must give 64.
  for (std::size_t p = 0; (p = inc.find("smooth_triangle", p)) != std::string::npos; ++p) ++records;
  EXPECT_EQ(records, 4 * 16);
  EXPECT_NE(ReadFile("scene.pov").find("\tlocation <1.00, 2, -2.00>"), std::string::npos);
}

// Neither 97 nor 41 is a multiple of 7, so seven threads cannot share the columns or the rows
// evenly. A result that depended on how the work is divided, or on which thread ends first, would
// show as a difference from the single thread's file.
TEST(BatchTool, FilesDoNotDependOnTheThreadCount) {
  TempDir dir;
  ASSERT_EQ(
      RunBatch("sin(3*x)*cos(2*z)", "-2", "-2", "2", "2", "97", "41", "one", "--quiet --threads 1")
          .status,
      0);
  ASSERT_EQ(
      RunBatch("sin(3*x)*cos(2*z)", "-2", "-2", "2", "2", "97", "41", "many", "--quiet --threads 7")
          .status,
      0);
  std::string one = ReadFile("one.inc"), many = ReadFile("many.inc");
  // The files differ only in the declared name.
  one.replace(one.find("#declare one="), 13, "#declare X=");
  many.replace(many.find("#declare many="), 14, "#declare X=");
  EXPECT_EQ(one, many);
}

TEST(BatchTool, FormulaWithoutValueStopsWithItsNumber) {
  // Four steps from -1 to 1 land on x = 0, where 1/x fails, and x^1000 is already 10^1000 at x =
  // 10. The square root is the subtle one: sqrt(0) has a value, but the normal at x = 0 is taken
  // from a point beside it, where x is negative. The exit status differs by the kind of error, and
  // the message must quote the formula as well as the reason.
  struct Case {
    const char* formula;
    const char* x1;
    const char* x2;
    int status;
    const char* words;
  } cases[] = {{"1/x", "-1", "1", 200, "division by zero"},
               {"sqrt(x)", "0", "1", 207, "square root of a negative number"},
               {"ln(x)", "0", "1", 207, "logarithm of zero or a negative number"},
               {"x^1000", "10", "20", 205, "result too large"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    TempDir dir;
    const CommandResult r = RunBatch(c.formula, c.x1, "-1", c.x2, "1", "4", "4", "f", "--quiet");
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(std::string("f(x,z) = ") + c.formula + " has no value at x = "),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(c.words), std::string::npos) << r.output;
    // Nothing that looks complete: the include file never gets its closing line.
    if (std::filesystem::exists("f.inc")) {
      const std::string inc = ReadFile("f.inc");
      EXPECT_NE(inc.substr(inc.size() - 5), "}\r\n}\r\n");
    }
  }
}

// The point of the message in the files' number form, x and z with the same
// decimals, as many as it takes to read back as the point itself.
TEST(BatchTool, APointWithoutValueIsNamedAsTheFilesWriteIt) {
  // Each case settles one detail. Eight steps from 0 to 1 put a point at 0.125, which takes three
  // decimals, so z is written -1.000 as well. With sqrt(z-x) the point 0, 0 has a value and x =
  // 0.001 in the same row is the first named. With sqrt(x) the step is 0.25 and the point beside
  // the grid lies a tenth of it away, at -0.025; the message then names both points. The last
  // formula is cut after 40 characters and closed with dots.
  struct Case {
    std::vector<std::string> fields;
    const char* message;
  } cases[] = {
      {{"1/x", "-1", "-1", "3", "1", "4", "2"},
       "f(x,z) = 1/x has no value at x = 0.00, z = -1.00: division by zero"},
      {{"1/(x-0.125)", "0", "-1", "1", "1", "8", "2"},
       "f(x,z) = 1/(x-0.125) has no value at x = 0.125, z = -1.000: division by zero"},
      {{"sqrt(z-x)", "0", "0", "1", "1", "1000", "1000"},
       "f(x,z) = sqrt(z-x) has no value at x = 0.001, z = 0.000: square root of a negative "
       "number"},
      {{"ln(z)", "1E37", "0", "2E37", "1", "2", "2"},
       "f(x,z) = ln(z) has no value at x = 9.99999999999724758E+0036, z = 0.00: logarithm of "
       "zero or a negative number"},
      {{"sqrt(x)", "0", "-1", "1", "1", "4", "4"},
       "f(x,z) = sqrt(x) has no value at x = -0.025, z = -1.000, beside the grid point x = "
       "0.000, z = -1.000 where its normal is taken: square root of a negative number"},
      {{"sqrt(x)+x*x*x*x*x+sin(x)*cos(z)+x*z*z*z*z*z*z", "0", "0", "1", "1", "4", "4"},
       "f(x,z) = sqrt(x)+x*x*x*x*x+sin(x)*cos(z)+x*z*z*z*... has no value at x = -0.025, z = "
       "0.000, beside the grid point x = 0.000, z = 0.000 where its normal is taken: square "
       "root of a negative number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields[0]);
    TempDir dir;
    const std::vector<std::string>& f = c.fields;
    const CommandResult r = RunBatch(f[0], f[1], f[2], f[3], f[4], f[5], f[6], "f", "--quiet");
    // The whole output is compared, so an extra line, or a second report of the same failure,
    // fails the test too.
    EXPECT_EQ(r.output, std::string("hillcast-batch: ") + c.message + "\n");
  }
}

// The form's line holds 126 characters; the command line must not take more.
TEST(BatchTool, RefusesAFieldLongerThanALineOfTheForm) {
  const std::string fields[] = {"x", "0", "0", "1", "1", "2", "2", "a"};
  const char* options[] = {"--formula", "--x1",     "--z1",     "--x2",
                           "--z2",      "--xsteps", "--zsteps", "--name"};
  // Each value is exactly 126 characters and still good: blanks after the formula, blanks before a
  // number, and a name that is long in itself. The blanks must come before a number, as one with a
  // blank behind it is refused. The order here has to match that of fields and options.
  const std::string longest[] = {"x" + std::string(125, ' '), std::string(125, ' ') + "0",
                                 std::string(125, ' ') + "0", std::string(125, ' ') + "1",
                                 std::string(125, ' ') + "1", std::string(125, ' ') + "2",
                                 std::string(125, ' ') + "2", "a" + std::string(125, 'b')};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(options[i]);
    TempDir dir;
    std::string typed[8];
    std::copy(std::begin(fields), std::end(fields), typed);
    // One field at a time is long and the other seven stay short, so a refusal can be laid to that
    // field.
    typed[i] = longest[i];
    CommandResult r = RunBatch(typed[0], typed[1], typed[2], typed[3], typed[4], typed[5], typed[6],
                               typed[7], "--quiet");
    EXPECT_EQ(r.status, 0) << r.output;
    // The accepted run has left its files. They are cleared so that the folder is empty after the
    // refused run only if that run wrote nothing.
    for (const auto& file : std::filesystem::directory_iterator(".")) std::filesystem::remove(file);
    // The added 0 is character 127. A number such as 1 merely becomes 10 and would still read
    // well, so the length is what gets it refused.
    typed[i] += "0";
    r = RunBatch(typed[0], typed[1], typed[2], typed[3], typed[4], typed[5], typed[6], typed[7]);
    EXPECT_EQ(r.status, 2);
    const char* what = i == 0 ? "a formula" : i == 7 ? "a name" : "a number";
    EXPECT_EQ(r.output, std::string("hillcast-batch: ") + options[i] + ": column 127: " + what +
                            " has at most 126 characters\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

// The other options' values follow the same rule: 126 characters are taken
// (leading zeros of a number, blanks before it), 127 refused at column 127.
TEST(BatchTool, RefusesAnOptionValueLongerThanALineOfTheForm) {
  const std::string zeros(125, '0');
  // Just --decimals, --threads and --render get values that could be accepted: zeros in front
  // leave 3, 2 and 16x0016. The other three are words padded with x, which are refused for what
  // they say, but not for their length.
  const struct {
    const char* option;
    std::string longest;  // 126 characters
  } cases[] = {
      {"--decimals", zeros + "3"},
      {"--threads", zeros + "2"},
      {"--render", std::string(119, '0') + "16x0016"},
      {"--normals", "unit" + std::string(122, 'x')},
      {"--format", "mesh2" + std::string(121, 'x')},
      {"--scene", "fit" + std::string(123, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    // Guards the hand-counted padding above, such as 119 zeros and the 7 characters of 16x0016. A
    // value one short would make the 127 character case below a permitted one.
    ASSERT_EQ(c.longest.size(), 126u);
    TempDir dir;
    const std::string option = std::string(c.option) + " " + Quoted(c.longest);
    const CommandResult taken = RunBatch("x", "0", "0", "1", "1", "2", "2", "a", option);
    // Taken as a value: accepted where it is one, else refused for what it says.
    EXPECT_EQ(taken.output.find("column 127"), std::string::npos) << taken.output;
    const CommandResult refused = RunBatch("x", "0", "0", "1", "1", "2", "2", "a",
                                           std::string(c.option) + " " + Quoted(c.longest + "0"));
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.output, "hillcast-batch: " + std::string(c.option) +
                                  ": column 127: a value has at most 126 characters\n");
  }
  // A number too long for --decimals is refused before it is read.
  TempDir dir;
  // This value is 126 characters long and reads as 3, so leading zeros count towards the length
  // but not towards the range of --decimals.
  EXPECT_EQ(
      RunBatch("x", "0", "0", "1", "1", "2", "2", "a", "--quiet --decimals " + zeros + "3").status,
      0);
  EXPECT_TRUE(std::filesystem::exists("a.inc"));
}

// A number beyond every range is a number too large, not "not a number", in
// the words the form uses for 1e39; a text that is no number stays one.
TEST(BatchTool, NumbersBeyondEveryRangeAreTooLarge) {
  const std::string real_too_large = "This number is too large: its size must stay below 1.7E38.";
  const std::string count_too_large =
      "This number is too large: a cell count must fit in 32 bits (-2147483648 to 2147483647).";
  // The large values lie beyond different limits: 1e39 is above 1.7E38 but fits a double, while
  // 1e5000 and .5e4933, which is 5e4932, are more than even an 80-bit long double holds. All must
  // give the same words. 2147483648 is one above the largest 32-bit count, and the nine
  // hexadecimal digits after $ need 36 bits. "1e" and "$" lack digits, so they are no numbers at
  // all.
  const struct {
    const char* option;
    const char* text;
    std::string message;
  } cases[] = {
      {"--x1", "1e39", real_too_large},
      {"--x1", "1e999999", real_too_large},
      {"--z2", "-1e5000", real_too_large},
      {"--z1", "  .5e4933", real_too_large},
      {"--x2", "1e", "\"1e\" is not a number"},
      {"--xsteps", "2147483648", count_too_large},
      {"--zsteps", "-$FFFFFFFFF", count_too_large},
      {"--zsteps", "$", "\"$\" is not a whole number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.text);
    std::string f[] = {"x", "0", "0", "1", "1", "2", "2"};
    const char* names[] = {"--formula", "--x1", "--z1", "--x2", "--z2", "--xsteps", "--zsteps"};
    // Starts from a good set of fields and replaces the one whose option is under test. The
    // options in names must stay in the order of f.
    for (int i = 0; i < 7; ++i) {
      if (std::string(names[i]) == c.option) f[i] = c.text;
    }
    TempDir dir;
    const CommandResult r = RunBatch(f[0], f[1], f[2], f[3], f[4], f[5], f[6], "a");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.output, "hillcast-batch: " + std::string(c.option) + ": " + c.message + "\n");
  }
}

TEST(BatchTool, AnEchoedValueIsCutToFortyCharacters) {
  TempDir dir;
  // 51 characters are well below the limit of 126, so the value is refused for its x at the end
  // and not for its length.
  const std::string typed = std::string(50, '7') + "x";
  const CommandResult r = RunBatch("x", typed, "0", "1", "1", "2", "2", "a");
  EXPECT_EQ(r.output,
            "hillcast-batch: --x1: \"" + std::string(40, '7') + "...\" is not a number\n");
  // The two dashes are not part of the 40: of the 45 letters 40 are shown after them.
  const CommandResult unknown =
      RunCommand(BuildDir() + "/hillcast-batch --" + std::string(45, 'q'));
  EXPECT_EQ(unknown.output,
            "hillcast-batch: unknown option --" + std::string(40, 'q') + "... (see --help)\n");
}

// z1 = z2: no row, so an x axis that could never be walked does not matter.
TEST(BatchTool, NoRowGivesTheEmptyUnionWhateverTheXAxis) {
  TempDir dir;
  // Along x the step would be 1e19 / 32767, about 3e14. Beside 1e30 that is some 3e-16 of the
  // value, too little to change x when it is added. The run still succeeds, because z1 = z2 = 5
  // leaves no row in which x would be stepped.
  const CommandResult r =
      RunBatch("x", "1e30", "5", "1.00000000001e30", "5", "32767", "3", "flat", "--quiet");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string inc = ReadFile("flat.inc");
  // Everything from "union" to the end of the file is compared, so the braces must be empty and
  // nothing may follow them.
  EXPECT_EQ(inc.substr(inc.find("union")), "union\r\n{\r\n}\r\n");
  // With a row, the same x axis cannot be swept.
  const CommandResult refused =
      RunBatch("x", "1e30", "5", "1.00000000001e30", "6", "32767", "3", "flat", "--quiet");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.output.find("along x, the grid cannot be swept"), std::string::npos);
}

TEST(BatchTool, OutputFailuresAreRunTimeErrors) {
  TempDir dir;
  // The directory already holds the name d.pov, so no scene file can be put there. The fields
  // themselves are good, which is why the exit status is 5 and not the 2 of a refused option.
  std::filesystem::create_directory("d.pov");  // a directory where the scene file goes
  CommandResult r = RunBatch("x", "0", "0", "1", "1", "2", "2", "d", "--quiet");
  EXPECT_EQ(r.status, 5) << r.output;
  EXPECT_NE(r.output.find("Runtime error 005 at "), std::string::npos) << r.output;
  // The include file could have been written, but without its scene it must not be left behind.
  EXPECT_FALSE(std::filesystem::exists("d.inc"));
}

TEST(BatchTool, AbsurdGridsAreRefusedBeforeAnyFile) {
  // The z axis is the same for all: 0 to 1 in 32767 steps. The first case is then over a thousand
  // million cells, with four triangles to each, and is refused for want of free space. In the
  // second each end is within 1.7E38 but their distance, 2e38, is not. In the third a step is 1e-8
  // / 32767, about 3e-13, which is lost when added to 1.
  struct Case {
    const char* x1;
    const char* x2;
    const char* xsteps;
    const char* words;
  } cases[] = {{"0", "1", "32767", "are free here"},  // with 32767 along z too
               {"-1e38", "1e38", "10", "too wide"},
               {"1", "1.00000001", "32767", "too small to move"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    TempDir dir;
    const CommandResult r = RunBatch("x", c.x1, "0", c.x2, "1", c.xsteps, "32767", "huge");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(c.words), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
  // Ends that the six-byte form cannot tell apart make an empty grid, not a loop.
  TempDir dir;
  const CommandResult r =
      RunBatch("x", "1e30", "0", "1000000000000000000000000000001", "1", "10", "10", "same");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(ReadFile("same.inc").find("smooth_triangle"), std::string::npos);
}

TEST(BatchTool, HelpAndVersion) {
  const CommandResult help = RunCommand(BuildDir() + "/hillcast-batch --help");
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--formula", "--x1", "--z1", "--x2", "--z2", "--xsteps", "--zsteps",
                             "--name", "--decimals", "--threads", "--quiet", "--no-space-check"}) {
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  }
  const CommandResult version = RunCommand(BuildDir() + "/hillcast-batch --version");
  EXPECT_EQ(version.status, 0);
  // rfind with start 0 can match at the very beginning or not at all, so this is a prefix test:
  // what follows 2.1 is free, while a step to another version needs a change here.
  EXPECT_EQ(version.output.rfind("hillcast-batch 2.1", 0), 0u) << version.output;
}

}  // namespace
}  // namespace hillcast::testing
