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
  // More help where the message line has room for it (the batch tool's, not
  // the form's): for an unknown name that is a common function, the functions
  // there are. Empty when there is none.
  std::string hint = {};
};

std::optional<FormulaProblem> CheckFormula(std::string_view formula);

}  // namespace hillcast
