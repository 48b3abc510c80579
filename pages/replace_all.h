// Placeholder substitution for the embedded page templates.
#pragma once

#include <string>
#include <string_view>

namespace quarvelin {

// Replaces every occurrence of placeholder in text with value, left to right.
// The scan resumes after each inserted value, so a value that contains its own
// placeholder is inserted once and never expanded again. The placeholder must
// not be empty.
std::wstring ReplaceAll(std::wstring text, std::wstring_view placeholder, std::wstring_view value);

}  // namespace quarvelin
