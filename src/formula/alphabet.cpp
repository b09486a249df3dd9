// The alphabet lives in alphabet.h as constants; this unit checks them once.
#include "formula/alphabet.h"

namespace hillcast {

static_assert(kAlphabet.OpenCodes[1] == '[' && kAlphabet.CloseCodes[5] == 0xAF);
static_assert(IsOperation('^') && IsOperation(0xAE) && !IsOperation(0xBB) && !IsOperation('@'));
static_assert(IsOpening('(') && IsOpening(0xC9) && !IsOpening(')'));
static_assert(IsClosing(')') && IsClosing('>') && !IsClosing('<'));

}  // namespace hillcast
