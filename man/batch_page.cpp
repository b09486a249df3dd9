// Writes the manual page of hillcast-batch from its template, taking the
// synopsis, the option list and the example from the option table that the
// program's parser and --help use, so that the three cannot drift apart.
//
//   hillcast-batch-page TEMPLATE OUTPUT VERSION
//
// Template lines that consist of one of these words are replaced:
//   @SYNOPSIS@  the usage lines
//   @OPTIONS@   one .TP entry per option, in the table's order
//   @EXAMPLE@   the example command, one option per line
// and every "@VERSION@" in the template becomes VERSION.
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/batch_options.h"

namespace {

using hillcast::BatchOption;
using hillcast::BatchOptions;

// Text for a roff text line: backslashes and minus signs escaped, and a
// leading "." or "'" kept from being read as a request.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

std::string OptionTag(const BatchOption& o) {
  std::string tag = "\\fB\\-\\-" + Roff(o.name) + "\\fR";
  if (!o.argument.empty()) tag += " \\fI" + Roff(o.argument) + "\\fR";
  return tag;
}

std::string Synopsis() {
  std::string line = "\\fBhillcast\\-batch\\fR";
  for (const BatchOption& o : BatchOptions()) {
    if (o.required) line += " " + OptionTag(o);
  }
  line += " [\\fIoptions\\fR]";
  return ".ad l\n" + line + "\n.br\n" +
         "\\fBhillcast\\-batch \\-\\-explain \\-\\-formula\\fR \\fITEXT\\fR "
         "[\\fIoptions\\fR]\n.br\n" +
         "\\fBhillcast\\-batch \\-\\-help\\fR\n.br\n" +
         "\\fBhillcast\\-batch \\-\\-version\\fR\n.ad\n";
}

std::string Options() {
  std::string text;
  for (const BatchOption& o : BatchOptions()) {
    std::string help(o.help);
    if (!help.empty())
      help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
    if (!help.empty() && help.back() != '.') help += '.';
    text += ".TP\n" + OptionTag(o) + "\n" + Roff(help) + (o.required ? " Required." : "") + "\n";
  }
  return text;
}

// The example command, broken before each option and before "&&".
std::string Example() {
  const std::string_view example = hillcast::kBatchExample;
  std::string text = ".RS\n.nf\n";
  std::string line;
  bool quoted = false;
  for (std::size_t i = 0; i < example.size(); ++i) {
    const char c = example[i];
    if (c == '"') quoted = !quoted;
    const std::string_view rest = example.substr(i);
    if (!quoted && c == ' ' && (rest.starts_with(" --") || rest.starts_with(" &&")) &&
        line.size() > 30) {
      text += Roff(line) + " \\e\n";
      line = "    ";
      continue;
    }
    line += c;
  }
  text += Roff(line) + "\n.fi\n.RE\n";
  return text;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: hillcast-batch-page TEMPLATE OUTPUT VERSION\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "hillcast-batch-page: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream page;
  std::string line;
  while (std::getline(in, line)) {
    if (line == "@SYNOPSIS@") {
      page << Synopsis();
    } else if (line == "@OPTIONS@") {
      page << Options();
    } else if (line == "@EXAMPLE@") {
      page << Example();
    } else {
      page << ReplaceAll(line, "@VERSION@", argv[3]) << "\n";
    }
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << page.str();
  out.close();
  if (!out) {
    std::cerr << "hillcast-batch-page: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
