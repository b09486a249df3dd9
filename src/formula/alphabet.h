// The one-byte alphabet shared by the compiler passes and the evaluator:
// function names with their bracket codes, operator characters in rank order,
// the named constants, and the three character tests.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "common/real6.h"

namespace hillcast {

inline constexpr int kFunctionCount = 5;
inline constexpr int kOperatorCount = 5;
inline constexpr int kConstantCount = 3;

// "@": no node (an empty right part of a function call, an empty tree slot).
inline constexpr std::uint8_t kNoNode = '@';

struct Alphabet {
  // Index 0 of each table is unused: the tables count from 1, and the index
  // ties the function tables together.
  std::array<std::string_view, kFunctionCount + 1> FunctionNames;
  std::array<std::uint8_t, kFunctionCount + 1> OpenCodes;
  std::array<std::uint8_t, kFunctionCount + 1> CloseCodes;
  // The index is the rank: the splitter cuts at the lowest rank first.
  std::array<std::uint8_t, kOperatorCount + 1> OperatorChars;
  std::array<std::uint8_t, kConstantCount + 1> ConstantLetters;
  std::array<Extended, kConstantCount + 1> ConstantValues;  // Real6 values
};

// The tables with their fixed contents.
constexpr Alphabet InitAlphabet() {
  return Alphabet{
      {"", "sin", "cos", "tan", "sqrt", "ln"},
      {0, '[', '{', '<', 0xC9, 0xAE},
      {0, ']', '}', '>', 0xBB, 0xAF},
      {0, '+', '-', '*', '/', '^'},
      {0, 'P', 'E', '0'},
      // Bytes 82 21 A2 DA 0F 49: the Real6 nearest pi.
      // Bytes 82 25 58 54 F8 2D: 2.718281828 (ten digits) stored as Real6.
      {0.0L, 0xC90FDAA221p-38L, 0xADF8545825p-38L, 0.0L},
  };
}

// The tables are constants: InitAlphabet runs when the program is built.
inline constexpr Alphabet kAlphabet = InitAlphabet();

// The index (1..5) of c in OpenCodes, or 0.
constexpr int OpenCodeIndex(std::uint8_t c) {
  for (int i = 1; i <= kFunctionCount; ++i)
    if (kAlphabet.OpenCodes[i] == c) return i;
  return 0;
}

// The rank (1..5) of c in OperatorChars, or 0.
constexpr int OperatorRank(std::uint8_t c) {
  for (int i = 1; i <= kOperatorCount; ++i)
    if (kAlphabet.OperatorChars[i] == c) return i;
  return 0;
}

// The index (1..3) of c in ConstantLetters, or 0.
constexpr int ConstantIndex(std::uint8_t c) {
  for (int i = 1; i <= kConstantCount; ++i)
    if (kAlphabet.ConstantLetters[i] == c) return i;
  return 0;
}

// "(" or one of the open codes.
constexpr bool IsOpening(std::uint8_t c) { return c == '(' || OpenCodeIndex(c) != 0; }

// ")" or one of the close codes.
constexpr bool IsClosing(std::uint8_t c) {
  if (c == ')') return true;
  for (int i = 1; i <= kFunctionCount; ++i)
    if (kAlphabet.CloseCodes[i] == c) return true;
  return false;
}

// A tree code whose value is computed from its children: an open code or an
// operator character.
constexpr bool IsOperation(std::uint8_t c) { return OpenCodeIndex(c) != 0 || OperatorRank(c) != 0; }

}  // namespace hillcast
