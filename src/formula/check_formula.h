// Decides, before compiling, whether a typed formula lies inside the syntax
// and the limits the compiler serves.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace hillcast {

struct FormulaProblem {
  std::string message;  // short, plain words
  int column = 1;       // 1-based column the message points at
};

std::optional<FormulaProblem> CheckFormula(std::string_view formula);

}  // namespace hillcast
