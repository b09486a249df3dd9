// --explain: how the formula reads, and the grid's cells when its six fields
// are given; nothing is written.
#pragma once
#include <string>

#include "app/batch_args.h"

namespace hillcast {

struct BatchExplanation {
  std::string text;     // the lines to print, each with its line end
  std::string refusal;  // or the message for a field or option the tool refuses
};

// The fields given are read with their own rules; the name is never needed.
BatchExplanation ExplainRequest(const BatchRequest& request);

}  // namespace hillcast
