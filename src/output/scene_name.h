// Scene names that POV-Ray can parse as a file name and an identifier.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace hillcast {

// Checks a scene name after the form's cut. Returns nothing when the name is
// usable, or a one-line message saying why not.
std::optional<std::string> CheckSceneName(std::string_view name);

}  // namespace hillcast
