// Reading the start of a file, by wide path, with Win32 file calls: a C++
// file stream would pull the C++ locale and iostream machinery into the
// programs, three quarters of a Release build's size.
#pragma once

#include <string>

namespace quarvelin {

// The file's first maxBytes bytes, or all of them when it is shorter. A read
// that fails part-way keeps what it got; a file that cannot be opened (or a
// folder) yields nothing. Other programs may go on reading, writing or
// deleting the file meanwhile, as with a C stream.
std::string ReadFileStart(const std::wstring& path, size_t maxBytes);

}  // namespace quarvelin
