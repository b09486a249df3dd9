// A scene name becomes the file names in the output folder and, in the
// POV-Ray formats, the identifier that "#declare" gives the surface; the
// scene file then writes "color White" after including colors.inc, and
// NAME.inc must not stand where POV-Ray looks for one of its own include
// files.
#include "output/output_names.h"

#include <array>
#include <initializer_list>
#include <string>

#include "output/povray/pov_reserved_words.h"
#include "output/povray/pov_standard_includes.h"

namespace hillcast {
namespace {

// Names colors.inc declares as macros, and the colour the scene itself uses:
// declaring any of them as the surface breaks the scene.
constexpr std::array<std::string_view, 6> kColorsIncMacros{"CH2RGB",   "CRGB2H",   "CHSL2RGB",
                                                           "CRGB2HSL", "CHSV2RGB", "CRGB2HSV"};

std::string Join(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view piece : pieces) out.append(piece);
  return out;
}

bool IsNameChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string DescribeBadChar(unsigned char c) {
  if (c == '/' || c == '\\') {
    return Join({"\"", std::string_view(reinterpret_cast<const char*>(&c), 1),
                 "\" would write outside the current directory; use letters, digits and \"_\""});
  }
  if (c == ' ') return "a blank cannot stand in a scene name; use letters, digits and \"_\"";
  if (c < 32 || c >= 127) {
    return Join({"character code ", std::to_string(c),
                 " cannot stand in a scene name; use letters, digits and \"_\""});
  }
  return Join({"\"", std::string_view(reinterpret_cast<const char*>(&c), 1),
               "\" cannot stand in a scene name; use letters, digits and \"_\""});
}

std::optional<std::string> CheckCharacters(std::string_view name) {
  for (char c : name) {
    if (!IsNameChar(static_cast<unsigned char>(c)))
      return DescribeBadChar(static_cast<unsigned char>(c));
  }
  return std::nullopt;
}

// The rules of a name POV-Ray declares, beside its own files.
std::optional<std::string> CheckPovRayName(std::string_view name) {
  if (name.front() >= '0' && name.front() <= '9') {
    return "a scene name cannot begin with a digit";
  }
  const std::string quoted = Join({"\"", name, "\""});
  // Checked first: four of these names are reserved words too, and the file
  // is what breaks the other scenes of the folder.
  if (IsPovStandardInclude(name)) {
    return Join({"\"", name, ".inc\" would hide POV-Ray's own file; choose another scene name"});
  }
  if (IsPovReservedWord(name)) {
    return Join({quoted, " is a word POV-Ray reserves; choose another scene name"});
  }
  if (name == "White") {
    return Join({quoted, " is the colour the scene is drawn in; choose another scene name"});
  }
  for (std::string_view macro : kColorsIncMacros) {
    if (name == macro)
      return Join({quoted, " is a macro of colors.inc; choose another scene name"});
  }
  return std::nullopt;
}

}  // namespace

std::string CutSceneName(std::string_view line) {
  std::string_view kept = line.substr(0, 12);
  const std::size_t dot = kept.find('.');
  if (dot != std::string_view::npos) kept = kept.substr(0, dot);
  return std::string(kept.substr(0, 8));
}

std::optional<std::string> CheckSceneName(std::string_view name, NameUse use) {
  if (name.empty()) return "the scene name is empty; type a name that does not begin with \".\"";
  if (auto problem = CheckCharacters(name)) return problem;
  if (use == NameUse::kFileAlone) return std::nullopt;
  return CheckPovRayName(name);
}

}  // namespace hillcast
