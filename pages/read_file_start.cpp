/*
 * Reads up to maxBytes from a file's start in 64 KiB chunks, keeping what it already has when a
 * read fails or the file ends.
 */
#include "pages/read_file_start.h"

#include <windows.h>

#include "base/unique_any.h"

namespace quarvelin {

std::string ReadFileStart(const std::wstring& path, size_t maxBytes) {
  std::string content;
  const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return content;
  char chunk[64 * 1024];
  while (content.size() < maxBytes) {
    const size_t room = maxBytes - content.size();
    // Each request asks for the smaller of the chunk and the remaining room, so content never
    // grows past maxBytes.
    const DWORD wanted = room >= sizeof chunk ? DWORD{sizeof chunk} : static_cast<DWORD>(room);
    DWORD read = 0;
    if (!ReadFile(file.Get(), chunk, wanted, &read, nullptr) || read == 0) break;
    content.append(chunk, read);
  }
  return content;
}

}  // namespace quarvelin
