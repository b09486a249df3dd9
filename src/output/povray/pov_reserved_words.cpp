/*
 * Looks a word up by binary search in a table fixed at compile time, matching whole words byte for
 * byte; the search relies on the order asserted below.
 */
#include "output/povray/pov_reserved_words.h"

#include <algorithm>
#include <array>

namespace hillcast {
namespace {

constexpr std::array kReservedWords = std::to_array<std::string_view>({
#include "output/povray/pov_reserved_words.inc"
});

static_assert(std::is_sorted(kReservedWords.begin(), kReservedWords.end()),
              "pov_reserved_words.inc must stay sorted for the binary search");

}  // namespace

bool IsPovReservedWord(std::string_view word) noexcept {
  return std::binary_search(kReservedWords.begin(), kReservedWords.end(), word);
}

}  // namespace hillcast
