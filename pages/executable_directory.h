// The directory of the running executable, where the shell's images ship.
#pragma once

#include <string>

namespace quarvelin {

// The running executable's directory, without a trailing separator. The
// module path is read into a buffer that grows until the whole path fits, so
// installs deeper than 260 characters resolve to the right directory.
// Returns an empty string when the path cannot be read.
std::wstring ExecutableDirectory();

// Cuts the last component and its separator from a full file path, leaving
// no trailing separator ("C:\Games\Quarvelin.exe" gives "C:\Games", and
// "C:\Quarvelin.exe" gives "C:"), so directory + L"\\" + name is always
// the file's path. A path without a separator gives an empty string.
std::wstring DirectoryOfPath(std::wstring path);

}  // namespace quarvelin
