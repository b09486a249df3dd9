// The messages the documentation quotes are the ones the program prints: the
// test reads them out of the docs and runs the batch tool on each example.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "job/batch_tool.h"
#include "temp_dir.h"

namespace hillcast::testing {
namespace {

std::string Doc(const std::string& name) {
  return ReadFile(std::string(HILLCAST_SOURCE_DIR) + "/" + name);
}

// The lines come without their newlines, and a newline at the end of the text adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The cells of a table row "| a | b | c |".
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  // Starts past the row's first bar, so each cell begins with the blank after its bar. In "| a | b
  // |" the first " |" is found at 3, the cell is " a", and the next search starts at 5.
  std::size_t at = 1;
  for (std::size_t bar; (bar = row.find(" |", at)) != std::string::npos; at = bar + 2) {
    std::string cell = row.substr(at, bar - at);
    // Drops the leading blank. An empty cell has none, and substr(1) on it would throw.
    cells.push_back(cell.empty() ? cell : cell.substr(1));
  }
  return cells;
}

// The rows of the first table after `heading`, without its head and rule.
std::vector<std::vector<std::string>> TableAfter(const std::string& doc,
                                                 const std::string& heading) {
  std::vector<std::vector<std::string>> rows;
  bool seen = false;
  // The head and the rule count only if they begin with "| ". A rule written "|---|" would be
  // passed over as text, and the first data row skipped in its place.
  int skip = 2;
  for (const std::string& line : Lines(doc)) {
    if (line == heading) seen = true;
    if (!seen) continue;
    // Text between the heading and the table is passed over; once a row is held, the first other
    // line ends the table. A missing heading gives no rows, which the callers' size checks catch.
    if (line.rfind("| ", 0) != 0) {
      if (!rows.empty()) break;
      continue;
    }
    if (skip > 0) {
      --skip;
      continue;
    }
    rows.push_back(Cells(line));
  }
  return rows;
}

std::vector<std::string> Backticked(const std::string& cell) {
  std::vector<std::string> quoted;
  for (std::size_t open = cell.find('`'); open != std::string::npos;) {
    const std::size_t close = cell.find('`', open + 1);
    // A backtick without a partner ends the search, and the text after it is left out.
    if (close == std::string::npos) break;
    quoted.push_back(cell.substr(open + 1, close - open - 1));
    open = cell.find('`', close + 1);
  }
  return quoted;
}

// What the batch tool says of `formula`, after "column N: ".
std::string FormulaMessage(const std::string& formula) {
  TempDir dir;
  const CommandResult r = RunBatch(formula, "0", "0", "1", "1", "2", "2", "a");
  const std::string head = "hillcast-batch: --formula: column ";
  // Output of another form is returned whole, so that it can't pass for a bare message. The prefix
  // test comes first and ensures that back() has a character to read.
  if (r.output.rfind(head, 0) != 0 || r.output.back() != '\n') return r.output;
  // The search starts after the head, which holds ": " itself.
  const std::size_t message = r.output.find(": ", head.size());
  if (message == std::string::npos) return r.output;
  // The 3 is the two characters of ": " and the final newline. For "column 3: msg" the colon is at
  // 35 of 41 characters, which leaves 41 - 35 - 3 = 3.
  return r.output.substr(message + 2, r.output.size() - message - 3);
}

// Joins `count` ones with plus signs: 3 gives "1+1+1". The 24 numbers used below take 47
// characters, well under the 126 allowed, so the length limit doesn't come into play.
std::string Numbers(int count) {
  std::string formula = "1";
  for (int i = 1; i < count; ++i) formula += "+1";
  return formula;
}

// Formulas the table describes in words rather than shows.
const std::map<std::string, std::vector<std::string>> kDescribed = {
    {"a tab is not allowed; use blanks", {"x\t+1"}},
    {"control character (code 7) is not allowed", {"x\a"}},
    {"character code 201 is not allowed", {"x\xC9"}},
    {"too many numbers: a formula may hold at most 23", {Numbers(24)}},
    {"this number is too large (the limit is about 1.7e38)", {"1" + std::string(39, '0')}},
    {"a formula has at most 126 characters", {std::string(127, 'x')}},
};

TEST(DocsMessages, TheFormulaSyntaxTableQuotesTheToolsMessages) {
  const auto rows =
      TableAfter(Doc("docs/formula-syntax.md"), "## What is refused, and the message shown");
  // Without a lower bound, a renamed heading would leave no rows and the loop would pass without
  // testing anything.
  ASSERT_GT(rows.size(), 20u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 3u) << row[0];
    std::vector<std::string> inputs = Backticked(row[1]);
    std::vector<std::string> said;
    for (const std::string& message : std::vector<std::string>{row[2]}) {
      // Several messages of one row stand apart with " — ".
      std::size_t at = 0;
      // The dash takes three bytes in UTF-8 and its blanks two, hence the step of 5.
      for (std::size_t dash; (dash = message.find(" \u2014 ", at)) != std::string::npos;
           at = dash + 5) {
        said.push_back(message.substr(at, dash - at));
      }
      said.push_back(message.substr(at));
    }
    std::vector<std::string> printed;
    for (const std::string& message : said) {
      // The key must equal the quoted message to the letter. After a change of wording in the
      // docs, the entry here must follow, or its inputs are not run.
      if (auto it = kDescribed.find(message); it != kDescribed.end()) {
        inputs.insert(inputs.end(), it->second.begin(), it->second.end());
      }
    }
    for (const std::string& input : inputs) printed.push_back(FormulaMessage(input));
    for (const std::string& message : said) {
      // Checks one way only: some input of the row must print each quoted message, but a printed
      // message that the row doesn't quote is no failure.
      EXPECT_NE(std::find(printed.begin(), printed.end(), message), printed.end())
          << "docs/formula-syntax.md quotes \"" << message << "\" for " << row[1];
    }
  }
}

// The batch options of an example over the defaults the table names.
CommandResult RunExample(const std::string& options) {
  // The example's options follow these and go to the shell unquoted, so it splits them into words
  // as it would at a prompt.
  const std::string defaults =
      "--formula x --x1 0 --z1 0 --x2 1 --z2 1 --xsteps 2 --zsteps 2 --name a";
  TempDir dir;
  return RunCommand(BuildDir() + "/hillcast-batch " + defaults + " " + options);
}

// The free space is as it is: only its figure may differ from the docs.
std::string WithoutFreeSpace(const std::string& message) {
  // Turns "but only 12 MB are free" into "but only N are free"; a message without both phrases, in
  // this order, is returned as it is.
  const std::size_t only = message.find("but only ");
  const std::size_t free = message.find(" are free");
  if (only == std::string::npos || free == std::string::npos || free < only) return message;
  return message.substr(0, only) + "but only N" + message.substr(free);
}

TEST(DocsMessages, TheJobTableQuotesTheToolsMessages) {
  const auto rows = TableAfter(Doc("docs/job.md"), "## Refused before any file is written");
  ASSERT_GE(rows.size(), 5u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 3u) << row[0];
    const std::vector<std::string> example = Backticked(row[1]);
    ASSERT_EQ(example.size(), 1u) << row[1];
    // Keeps the size() - 2 below from wrapping round.
    ASSERT_GE(row[2].size(), 2u);
    const std::string message = row[2].substr(1, row[2].size() - 2);  // inside the quotes
    const CommandResult r = RunExample(example[0]);
    EXPECT_EQ(r.status, 2) << example[0];
    EXPECT_EQ(WithoutFreeSpace(r.output), WithoutFreeSpace("hillcast-batch: " + message + "\n"))
        << "docs/job.md, " << example[0];
  }
}

// "$ build/hillcast-batch ..." in a text block, and the lines it prints.
TEST(DocsMessages, ExampleRunsPrintWhatTheDocsShow) {
  int examples = 0;
  for (const char* name : {"README.md", "docs/job.md"}) {
    const std::vector<std::string> lines = Lines(Doc(name));
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      const std::string prompt = "$ build/hillcast-batch ";
      if (lines[i].rfind(prompt, 0) != 0) continue;
      std::string shown;
      for (std::size_t j = i + 1; j < lines.size() && lines[j].rfind("hillcast-batch: ", 0) == 0;
           ++j) {
        shown += lines[j] + "\n";
      }
      // An example shown without any message is not run and doesn't count.
      if (shown.empty()) continue;
      ++examples;
      TempDir dir;
      // What goes to standard error.
      const CommandResult r = RunCommand("(" + BuildDir() + "/hillcast-batch " +
                                         lines[i].substr(prompt.size()) + " 2>&1 >/dev/null)");
      EXPECT_EQ(r.output, shown) << name << ": " << lines[i];
    }
  }
  EXPECT_GE(examples, 4);
}

// The commands of the README's "Your first picture", run as they stand (the
// build itself aside): each block writes demo.png, and the picture options'
// render gets no POV-Ray warning.
TEST(DocsMessages, TheReadmesFirstPictureCommandsWork) {
  if (RunCommand("command -v povray").status != 0) GTEST_SKIP() << "povray is not installed";
  const std::string readme = Doc("README.md");
  const std::size_t start = readme.find("\n## Your first picture\n");
  ASSERT_NE(start, std::string::npos);
  // In the last section the inner find gives npos, and substr then cuts at the end of the text.
  // Subheadings with "###" don't end the section.
  const std::string section = readme.substr(start, readme.find("\n## ", start + 1) - start);
  std::vector<std::vector<std::string>> blocks;
  bool in_block = false;
  for (const std::string& line : Lines(section)) {
    if (line.rfind("```", 0) == 0) {
      in_block = !in_block;
      if (in_block) blocks.emplace_back();
    } else if (in_block && line != "make") {
      blocks.back().push_back(line);
    }
  }
  ASSERT_EQ(blocks.size(), 2u) << section;
  EXPECT_NE(blocks[0].at(0).find("--pretty --render 800x600"), std::string::npos);
  for (const std::vector<std::string>& block : blocks) {
    // One directory for the whole block, and a new one for the next, whose demo.png must be its
    // own.
    TempDir dir;
    for (const std::string& command : block) {
      const std::string run =
          command.rfind("build/", 0) == 0 ? BuildDir() + command.substr(5) : command;
      // The order matters: standard error goes to the pipe before standard output is thrown away.
      // The parentheses keep the " 2>&1" that RunCommand appends from sending standard error to
      // /dev/null as well.
      const CommandResult r = RunCommand("(" + run + " 2>&1 >/dev/null)");
      EXPECT_EQ(r.status, 0) << command << "\n" << r.output;
      // Compares addresses, so `block` must stay a reference; with a copy the check would never
      // run.
      if (&block == &blocks[0]) {
        EXPECT_EQ(r.output, "") << command;
      }
    }
    // The eight bytes are the PNG signature; the picture itself is not compared.
    EXPECT_EQ(ReadFile("demo.png").substr(0, 8), "\x89PNG\r\n\x1a\n") << block.at(0);
  }
}

}  // namespace
}  // namespace hillcast::testing
