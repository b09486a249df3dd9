// The interactive tool: one form, one run. Its one option, --output-dir DIR
// (or --output-dir=DIR), puts the files into DIR instead of the current
// folder, as the batch tool's does.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "common/standard_files.h"
#include "console/interactive.h"
#include "job/run_end.h"

namespace {

// Nothing else is taken: a word the tool does not know is refused rather
// than passed over.
int Refuse(const std::string& message) {
  std::fprintf(stderr, "hillcast: %s\n", message.c_str());
  return hillcast::kStatusRefused;
}

}  // namespace

int main(int argc, char** argv) {
  hillcast::PrepareProcess();
  std::string output_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    constexpr std::string_view kOption = "--output-dir";
    if (arg == kOption && i + 1 < argc) {
      output_dir = argv[++i];
    } else if (arg.starts_with(kOption) && arg.size() > kOption.size() &&
               arg[kOption.size()] == '=') {
      output_dir = std::string(arg.substr(kOption.size() + 1));
    } else {
      return Refuse("unexpected argument (the form takes only --output-dir DIR)");
    }
    struct stat st {};
    if (output_dir.empty() || ::stat(output_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return Refuse("--output-dir: there is no folder of that name");
    }
  }
  return hillcast::RunInteractive(output_dir);
}
