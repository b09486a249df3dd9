// Locales the tests run under, built with localedef into a folder of their
// own (LOCPATH), so that no locale needs to be installed on the machine.
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace hillcast::testing {

class GeneratedLocales {
 public:
  GeneratedLocales() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "hillcast-locales-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  ~GeneratedLocales() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  GeneratedLocales(const GeneratedLocales&) = delete;
  GeneratedLocales& operator=(const GeneratedLocales&) = delete;

  // Builds "de_DE.UTF-8" from the source de_DE and the charmap UTF-8; false
  // when localedef or the locale sources (Debian package locales) are missing.
  bool Make(const std::string& name) const {
    if (dir_.empty()) return false;
    const std::size_t dot = name.find('.');
    const std::string command = "localedef -i " + name.substr(0, dot) + " -f " +
                                name.substr(dot + 1) + " '" + (dir_ / name).string() +
                                "' >/dev/null 2>&1";
    (void)std::system(command.c_str());  // warnings give status 1, yet the locale is made
    return std::filesystem::exists(dir_ / name / "LC_NUMERIC");
  }
  // The value for LOCPATH.
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// The locales with a decimal comma that the tests try.
inline constexpr const char* kCommaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8"};

}  // namespace hillcast::testing
