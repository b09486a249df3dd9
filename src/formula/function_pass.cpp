/*
 * Rewrites function calls in place as one-byte bracket codes, then closes the gaps.
 * ReplaceFunctionNames scans its own partly rewritten result once per function, using the other
 * helpers to match the name, find the closing partner and blank the name. Positions stay valid
 * until RemoveBlanks builds a shorter text, so that step comes last.
 */
#include "formula/function_pass.h"

#include <string>

#include "formula/alphabet.h"

namespace hillcast {

bool MatchNameAt(const FormulaText& text, std::string_view name, int p) {
  const int n = static_cast<int>(name.size());
  if (p < 1 || p + n - 1 > text.length()) return false;
  for (int i = 0; i < n; ++i)
    if (text.At(p + i) != static_cast<unsigned char>(name[i])) return false;
  return true;
}

int FindMatching(const FormulaText& text, std::uint8_t opening, std::uint8_t closing, int start) {
  int depth = 0;
  int q = start;
  for (;;) {
    if (q > text.length()) return q;  // never looks beyond the end
    const unsigned char c = text.At(q);
    if (c == opening) ++depth;
    if (c == closing) --depth;
    if (depth == 0) return q;
    ++q;
  }
}

FormulaText BlankOut(const FormulaText& text, int p, int n) {
  FormulaText result = text;
  for (int i = p; i < p + n; ++i) result.Set(i, ' ');
  return result;
}

FormulaText ReplaceFunctionNames(const FormulaText& text) {
  FormulaText result = text;
  for (int f = 1; f <= kFunctionCount; ++f) {
    const std::string_view name = kAlphabet.FunctionNames[f];
    const int n = static_cast<int>(name.size());
    int p = 1;
    while (p < result.length()) {  // the last position is never a start
      if (MatchNameAt(result, name, p)) {
        // The partner is sought while the "(" still stands, as the count starts from it. For a
        // three-letter name in "abc(x)", p + n is 4 and q is 6. If no bracket follows the name, q
        // can equal p + n, and the open code, written second, wins.
        const int q = FindMatching(result, '(', ')', p + n);
        result.Set(q, kAlphabet.CloseCodes[f]);  // no effect past the end
        result.Set(p + n, kAlphabet.OpenCodes[f]);
        result = BlankOut(result, p, n);
        p += n - 1;  // the step below lands on the open code
      }
      ++p;
    }
  }
  return result;
}

FormulaText RemoveBlanks(const FormulaText& text) {
  std::string kept;
  for (const char c : text.view())
    if (c != ' ') kept.push_back(c);
  return MakeFormulaText(kept);
}

}  // namespace hillcast
