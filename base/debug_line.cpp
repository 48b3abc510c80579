/*
 * Narrows each character, turning anything outside 0x20 to 0x7E into '?', and sends the line in
 * one OutputDebugStringA call.
 */
#include "base/debug_line.h"

#include <windows.h>

#include <string>

namespace quarvelin {

void WriteDebugLine(std::wstring_view line) {
  std::string narrow;
  narrow.reserve(line.size() + 1);
  for (wchar_t c : line) narrow += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  narrow += '\n';
  OutputDebugStringA(narrow.c_str());
}

}  // namespace quarvelin
