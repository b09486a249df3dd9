// The form's message line on row 20: why a field was refused.
#pragma once
#include <string_view>

#include "console/console.h"

namespace hillcast {

// Shows `message` (cut to the panel's width) in light red on black; the
// current colours are kept.
void ShowMessage(Console& console, std::string_view message);
void ClearMessage(Console& console);

}  // namespace hillcast
