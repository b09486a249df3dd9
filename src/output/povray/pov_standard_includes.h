// The include files that come with POV-Ray. POV-Ray looks for an included
// file in the scene's own folder first, so a NAME.inc written there hides the
// standard file of that name from every scene rendered in that folder.
#pragma once
#include <string_view>

namespace hillcast {

// True when `name` followed by ".inc" is one of POV-Ray's standard include
// files (those of POV-Ray 3.7). Case counts, as it does for file names.
bool IsPovStandardInclude(std::string_view name) noexcept;

}  // namespace hillcast
