#include "app/batch_args.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <thread>
#include <utility>

#include "app/batch_options.h"
#include "app/render_runner.h"
#include "common/echoed_text.h"
#include "common/number_text.h"
#include "sampler/grid_sweep.h"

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

using Values = std::map<std::string, std::string, std::less<>>;

// --pretty stands for four options; any of them given besides it wins.
void ApplyPretty(const Values& v, JobOptions* o) {
  if (v.count("pretty") == 0) return;
  if (v.count("normals") == 0) o->normals = NormalLength::kUnit;
  if (v.count("decimals") == 0) o->auto_decimals = true;
  if (v.count("format") == 0) o->format = MeshFormat::kMesh2;
  if (v.count("scene") == 0) o->scene = SceneKind::kFit;
}

// One of a few words, or the message naming the option and the words.
template <typename T>
std::string ApplyChoice(const Values& v, const char* name,
                        std::initializer_list<std::pair<const char*, T>> choices, T* target) {
  const auto it = v.find(name);
  if (it == v.end()) return {};
  std::string words;
  for (const auto& [word, value] : choices) {
    if (it->second == word) {
      *target = value;
      return {};
    }
    words += words.empty() ? word : std::string(" or ") + word;
  }
  return Quote(name) + ": give " + words;
}

// --normals, --format, --scene, --pretty, --holes, --render.
std::string ApplyPictureOptions(const Values& v, BatchRequest* request) {
  JobOptions& o = request->options;
  std::string m = ApplyChoice(
      v, "normals",
      {std::pair{"computed", NormalLength::kAsComputed}, std::pair{"unit", NormalLength::kUnit}},
      &o.normals);
  if (m.empty()) {
    m = ApplyChoice(
        v, "format",
        {std::pair{"union", MeshFormat::kUnion}, std::pair{"mesh2", MeshFormat::kMesh2}},
        &o.format);
  }
  if (m.empty()) {
    m = ApplyChoice(v, "scene",
                    {std::pair{"fixed", SceneKind::kFixed}, std::pair{"fit", SceneKind::kFit}},
                    &o.scene);
  }
  if (!m.empty()) return m;
  ApplyPretty(v, &o);
  o.holes = v.count("holes") != 0;
  if (auto it = v.find("render"); it != v.end()) {
    request->render = ParseRenderSize(it->second);
    if (!request->render) {
      return "--render: give the picture size as WIDTHxHEIGHT, for example 640x480 (1 to 16384 "
             "each)";
    }
  }
  return {};
}

std::string ApplyExtras(const Values& v, BatchRequest* request) {
  if (auto it = v.find("decimals"); it != v.end() && it->second == "auto") {
    request->options.auto_decimals = true;
  } else if (it != v.end()) {
    const auto d = ParseInteger(it->second);
    if (!d || *d < 1 || *d > 18) return "--decimals: give a whole number from 1 to 18, or auto";
    request->options.decimals = *d;
  }
  unsigned threads = 0;
  if (auto it = v.find("threads"); it != v.end()) {
    const auto t = ParseInteger(it->second);
    if (!t || *t < 1 || *t > 1024) return "--threads: give a whole number from 1 to 1024";
    threads = static_cast<unsigned>(*t);
  }
  request->options.threads = WorkerThreads(threads, std::thread::hardware_concurrency());
  request->quiet = v.count("quiet") != 0;
  request->options.space_check = v.count("no-space-check") == 0;
  return ApplyPictureOptions(v, request);
}

}  // namespace

unsigned WorkerThreads(unsigned requested, unsigned cores) {
  cores = std::max(cores, 1u);  // 0: the count is not known
  return requested == 0 ? DefaultWorkers(cores) : std::min(requested, cores);
}

BatchParse ParseBatchArguments(const std::vector<std::string>& args) {
  BatchParse parse;
  std::map<std::string, std::string, std::less<>> values;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg.substr(0, 2) != "--" || arg.size() == 2) {
      parse.error = "unexpected argument \"" + Shown(arg) + "\" (see --help)";
      return parse;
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
    if (option == nullptr) {
      parse.error = "unknown option " + Quote(arg) + " (see --help)";
      return parse;
    }
    if (option->argument.empty()) {
      if (has_value) {
        parse.error = Quote(arg) + " takes no value";
        return parse;
      }
    } else if (!has_value) {
      if (i + 1 >= args.size()) {
        parse.error =
            Quote(arg) + " needs a value: " + Quote(arg) + " " + std::string(option->argument);
        return parse;
      }
      value = args[++i];
    }
    values[std::string(arg)] = value;
  }
  BatchRequest request;
  if (values.count("help")) {
    request.action = BatchRequest::kHelp;
    parse.request = request;
    return parse;
  }
  if (values.count("version")) {
    request.action = BatchRequest::kVersion;
    parse.request = request;
    return parse;
  }
  for (const BatchOption& o : BatchOptions()) {
    if (o.required && !values.count(o.name)) {
      parse.error = "missing " + Quote(o.name) + " " + std::string(o.argument) +
                    " (all eight fields are required; see --help)";
      return parse;
    }
  }
  for (const FieldRule& rule : FieldRules()) {
    request.fields[static_cast<std::size_t>(rule.field)] = values.at(std::string(rule.option));
  }
  request.options_problem = ApplyExtras(values, &request);
  parse.request = request;
  return parse;
}

std::string BatchRefusalText(const JobRefusal& refusal, const FieldTexts& fields) {
  if (!refusal.field) return refusal.message;
  const FieldRule& rule = RuleOf(*refusal.field);
  const std::string option = Quote(rule.option);
  if (refusal.unreadable) {
    return option + ": \"" + Shown(fields[static_cast<std::size_t>(rule.field)]) + "\" is not " +
           std::string(rule.syntax);
  }
  if (refusal.column > 0) {
    return option + ": column " + std::to_string(refusal.column) + ": " + refusal.message;
  }
  return option + ": " + refusal.message;
}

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
  text += "\nExit status: 0 done; 2 refused input; 3, 4, 5, 101 output failures (run-time "
          "errors); 200, 205, 207 the formula has no value at a point of the grid; with "
          "--render, 6 POV-Ray not found and 7 POV-Ray failed (the files are written).\n";
  text += "\nExample:\n  " + std::string(kBatchExample) + "\n";
  return text;
}

}  // namespace hillcast
