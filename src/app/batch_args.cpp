#include "app/batch_args.h"

#include <algorithm>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "app/batch_options.h"
#include "app/render_runner.h"
#include "common/echoed_text.h"
#include "common/number_text.h"
#include "job/run_end.h"

namespace hillcast {
namespace {

const BatchOption* FindOption(std::string_view name) {
  for (const BatchOption& o : BatchOptions()) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

// A command-line text as it may be shown on a terminal: cut to 40
// characters, control characters and bytes above 127 as \xNN, so that
// nothing typed can act on the terminal that shows the message.
std::string Shown(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char ch : EchoedText(text)) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 32 && byte < 127 && byte != '\\') {
      shown += ch;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  return shown;
}

std::string Quote(std::string_view name) { return "--" + Shown(name); }

// Every value follows the fields' length rule; the eight fields are refused
// by the field table, in their own words, when the job reads them.
std::string TooLong(const BatchOption& option, std::string_view value) {
  if (option.required || value.size() <= kFieldTextLimit) return {};
  return Quote(option.name) + ": column " + std::to_string(kFieldTextLimit + 1) +
         ": a value has at most " + std::to_string(kFieldTextLimit) + " characters";
}

}  // namespace

unsigned WorkerThreads(unsigned requested, unsigned cores) {
  cores = std::max(cores, 1u);  // 0: the count is not known
  return requested == 0 ? 0 : std::min(requested, cores);
}

namespace {

using OptionValues = std::vector<std::optional<std::string>>;

// The value of each option given, by its row; the last one given counts.
// For the form, a row it does not take is an unexpected argument. Returns
// the message for the first argument at fault, or "".
std::string ReadValues(const std::vector<std::string>& args, bool form, OptionValues* values) {
  const std::span<const BatchOption> options = BatchOptions();
  values->assign(options.size(), std::nullopt);
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg.substr(0, 2) != "--" || arg.size() == 2) {
      return "unexpected argument \"" + Shown(arg) + "\"" +
             (form ? " (the form takes only the options that shape the files: " + FormOptionList() +
                         ")"
                   : " (see --help)");
    }
    arg.remove_prefix(2);
    std::string value;
    bool has_value = false;
    if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
      value = std::string(arg.substr(eq + 1));
      arg = arg.substr(0, eq);
      has_value = true;
    }
    const BatchOption* option = FindOption(arg);
    if (option == nullptr || (form && !option->form)) {
      if (form) {
        return "unexpected argument " + Quote(arg) +
               " (the form takes only the options that shape the files: " + FormOptionList() + ")";
      }
      return "unknown option " + Quote(arg) + " (see --help)";
    }
    if (option->argument.empty()) {
      if (has_value) {
        return Quote(arg) + " takes no value";
      }
    } else if (!has_value) {
      if (i + 1 >= args.size()) {
        return Quote(arg) + " needs a value: " + Quote(arg) + " " + std::string(option->argument);
      }
      value = args[++i];
    }
    (*values)[static_cast<std::size_t>(option - options.data())] = std::move(value);
  }
  return {};
}

// Applies the values given: the rows that stand for others first, then the
// rest in the table's order; the first option at fault is told.
BatchRequest ApplyValues(const OptionValues& values) {
  const std::span<const BatchOption> options = BatchOptions();
  BatchRequest request;
  for (const bool first : {true, false}) {
    for (std::size_t row = 0; row < options.size(); ++row) {
      if (!values[row] || options[row].applied_first != first) continue;
      std::string problem = TooLong(options[row], *values[row]);
      if (problem.empty()) problem = options[row].apply(*values[row], &request);
      if (request.options_problem.empty()) request.options_problem = std::move(problem);
    }
  }
  return request;
}

}  // namespace

std::string FormOptionList() {
  std::string list;
  for (const BatchOption& o : BatchOptions()) {
    if (!o.form) continue;
    if (!list.empty()) list += ", ";
    list += "--" + std::string(o.name);
  }
  return list;
}

FormParse ParseFormArguments(const std::vector<std::string>& args) {
  FormParse parse;
  OptionValues values;
  parse.error = ReadValues(args, true, &values);
  if (!parse.error.empty()) return parse;
  BatchRequest request = ApplyValues(values);
  parse.error = std::move(request.options_problem);
  if (parse.error.empty()) parse.options = request.options;
  return parse;
}

BatchParse ParseBatchArguments(const std::vector<std::string>& args) {
  BatchParse parse;
  const std::span<const BatchOption> options = BatchOptions();
  OptionValues values;
  parse.error = ReadValues(args, false, &values);
  if (!parse.error.empty()) return parse;
  BatchRequest request = ApplyValues(values);
  if (request.action == BatchRequest::kHelp || request.action == BatchRequest::kVersion) {
    request.options_problem.clear();
    parse.request = request;
    return parse;
  }
  // --explain needs the formula only; the other fields it reads when given.
  const bool explain = request.action == BatchRequest::kExplain;
  for (std::size_t row = 0; row < options.size(); ++row) {
    const BatchOption& o = options[row];
    if (!o.required || values[row]) continue;
    if (explain && o.name != RuleOf(Field::kFormula).option) continue;
    parse.error = "missing " + Quote(o.name) + " " + std::string(o.argument) +
                  (explain ? " (see --help)" : " (all eight fields are required; see --help)");
    return parse;
  }
  request.options.threads =
      WorkerThreads(request.options.threads, std::thread::hardware_concurrency());
  parse.request = request;
  return parse;
}

std::string BatchRefusalText(const JobRefusal& refusal, const FieldTexts& fields) {
  if (!refusal.field) return refusal.message;
  const FieldRule& rule = RuleOf(*refusal.field);
  const std::string option = Quote(rule.option);
  if (refusal.unreadable && refusal.message.empty()) {
    return option + ": \"" + Shown(fields[static_cast<std::size_t>(rule.field)]) + "\" is not " +
           std::string(rule.syntax);
  }
  const std::string message =
      refusal.hint.empty() ? refusal.message : refusal.message + "; " + refusal.hint;
  if (refusal.column > 0) {
    return option + ": column " + std::to_string(refusal.column) + ": " + message;
  }
  return option + ": " + message;
}

std::string ShownArgument(std::string_view text) { return Shown(text); }

std::string BatchHelpText() {
  std::string text =
      "Usage: " + std::string(kBatchUsage) + "\n\n" + std::string(kBatchSummary) + "\n\nOptions:\n";
  for (const BatchOption& o : BatchOptions()) {
    std::string left = "  --" + std::string(o.name);
    if (!o.argument.empty()) left += " " + std::string(o.argument);
    if (left.size() < 24) left.resize(24, ' ');
    else left += "\n" + std::string(24, ' ');
    text += left + std::string(o.help) + "\n";
  }
  text += "\nExit status: " + BatchExitStatusList() + "\n";
  text += "\nExample:\n  " + std::string(kBatchExample) + "\n";
  return text;
}

}  // namespace hillcast
