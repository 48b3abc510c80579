// The shell's own lines on the debugger output.
#pragma once

#include <string_view>

namespace quarvelin {

// Writes the text and a line feed with OutputDebugStringA. Written narrow so
// that every debugger and trace tool shows it (some only trace the narrow
// entry point); anything outside printable ASCII becomes '?', so a URI or a
// page's text cannot break the line or forge another.
void WriteDebugLine(std::wstring_view line);

}  // namespace quarvelin
