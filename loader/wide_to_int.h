// The loader's reading of decimal numbers in texts, with the semantics of the
// C runtime's _wtoi and wcstol (base 10; long is 32 bits on Windows, so both
// clamp to the same range), written out so that it behaves the same with
// every runtime library.
#pragma once

#include <cstddef>
#include <string_view>

namespace quarvelin {

struct WideNumber {
  int Value = 0;             // clamped to INT_MIN or INT_MAX
  std::size_t Consumed = 0;  // characters read; 0 when no digits were found
};

// Skips leading white space, takes an optional sign and decimal digits, and
// stops at the first other character.
WideNumber ReadWideNumber(std::wstring_view text);

// _wtoi: the value of ReadWideNumber; text without digits gives 0.
int WideToInt(std::wstring_view text);

}  // namespace quarvelin
