// WideToInt: the loader's reading of numbers in settings texts, with the
// semantics of the C runtime's _wtoi, written out so that it behaves the same
// with every runtime library.
#pragma once

#include <string_view>

namespace quarvelin {

// Skips leading white space, takes an optional sign and decimal digits, and
// stops at the first other character. Text without digits gives 0; values
// beyond the int range are clamped to INT_MIN or INT_MAX.
int WideToInt(std::wstring_view text);

}  // namespace quarvelin
