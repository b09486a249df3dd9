#include "job/failure_message.h"

#include <optional>

#include "common/echoed_text.h"
#include "common/number_text.h"
#include "formula/evaluation.h"
#include "output/numbers/real_text.h"

namespace hillcast {
namespace {

// The file text of v; the blank in front of the scientific form goes, the
// message puts its own before it.
std::string NumberText(Extended v, int decimals) {
  char text[kRealTextCapacity];
  std::string s(text, FormatReal(v, decimals, text));
  if (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// Whether `text`, read as a field reads it and stored, is v.
bool ReadsBackAs(const std::string& text, Extended v) {
  const std::optional<Extended> read = ParseReal(text);
  Extended stored_read = 0, stored_v = 0;
  return read && RoundToReal6(*read, &stored_read) && RoundToReal6(v, &stored_v) &&
         stored_read == stored_v;
}

constexpr int kFewestDecimals = 2;  // as the files have them by default

std::string At(const std::string& x, const std::string& z) { return "x = " + x + ", z = " + z; }

}  // namespace

std::vector<std::string> CoordinateTexts(std::initializer_list<Extended> values) {
  std::vector<std::string> texts;
  for (int decimals = kFewestDecimals; decimals <= kMaxDecimals; ++decimals) {
    texts.clear();
    bool all_read_back = true;
    for (const Extended v : values) {
      texts.push_back(NumberText(v, decimals));
      all_read_back = all_read_back && ReadsBackAs(texts.back(), v);
    }
    if (all_read_back) break;
  }
  return texts;
}

std::string FailureMessage(std::string_view formula, const SampleFailure& f) {
  std::string message = "f(x,z) = " + EchoedText(formula);
  const std::vector<std::string> t = CoordinateTexts({f.x, f.z, f.grid_x, f.grid_z});
  switch (f.part) {
    case FailingPart::kHeight: message += " has no value at " + At(t[0], t[1]); break;
    case FailingPart::kBeside:
      message += " has no value at " + At(t[0], t[1]) + ", beside the grid point " +
                 At(t[2], t[3]) + " where its normal is taken";
      break;
    case FailingPart::kNormal: message += " has no normal at " + At(t[0], t[1]); break;
  }
  return message + ": " + std::string(DescribeFailure(f.what));
}

}  // namespace hillcast
