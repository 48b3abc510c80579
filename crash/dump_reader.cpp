/*
 * Reads back what a crash dump records: the exception code and address, the module holding that
 * address with the offset into it, the dump's time, and the release. It maps the file read-only
 * and checks the minidump signature. It then takes each field from the exception, module-list and
 * ANSI comment streams, removing the "Quarvelin " prefix from the comment. MappedDump holds the
 * view, its size and MiniDumpReadDumpStream from the system folder's dbghelp.dll, and checks every
 * stream and string against the mapped size before use. ListCrashDumps lists the dump paths,
 * newest first.
 */
#include "crash/dump_reader.h"

#include <windows.h>
#include <dbghelp.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "base/function_override.h"
#include "base/unique_any.h"

namespace quarvelin {

namespace {

using MiniDumpReadDumpStreamFunction = BOOL(WINAPI*)(PVOID, ULONG, PMINIDUMP_DIRECTORY*, PVOID*, ULONG*);
using UniqueView = UniqueAny<NullHandleTraits<void*, &UnmapViewOfFile>>;

constexpr std::string_view VersionPrefix = "Quarvelin ";
// "MDMP" read as a little-endian number (the header spells it as a
// multi-character constant, which the warnings refuse).
constexpr ULONG32 MinidumpSignature = 0x504D444D;

struct MappedDump {
  void* Base;
  ULONGLONG Size;
  MiniDumpReadDumpStreamFunction Read;

  // The stream's bytes, or nothing when it is absent or runs past the file.
  template <typename T>
  const T* Stream(ULONG type, ULONG* size) const {
    PMINIDUMP_DIRECTORY directory = nullptr;
    void* stream = nullptr;
    // Null when the reader fails, gives no pointer, gives fewer bytes than a T, or reports a
    // stream that runs past the end of the mapping.
    if (!Read(Base, type, &directory, &stream, size) || stream == nullptr || *size < sizeof(T)) return nullptr;
    if (static_cast<const char*>(stream) + *size > static_cast<const char*>(Base) + Size) return nullptr;
    return static_cast<const T*>(stream);
  }

  std::wstring StringAt(RVA rva) const {
    // A MINIDUMP_STRING is a ULONG32 byte length followed by UTF-16 text. The length field is
    // checked first, then the whole buffer. For example, a Length of 24 gives 12 characters.
    if (rva + sizeof(ULONG32) > Size) return {};
    const auto* text = reinterpret_cast<const MINIDUMP_STRING*>(static_cast<const char*>(Base) + rva);
    if (rva + sizeof(ULONG32) + text->Length > Size) return {};
    return std::wstring(text->Buffer, text->Length / sizeof(WCHAR));
  }
};

std::wstring FileName(std::wstring_view path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

std::optional<CrashFacts> ReadMapped(const MappedDump& dump) {
  // The header must lie inside the mapping before its Signature is read.
  if (dump.Size < sizeof(MINIDUMP_HEADER)) return std::nullopt;
  const auto* header = static_cast<const MINIDUMP_HEADER*>(dump.Base);
  if (header->Signature != MinidumpSignature) return std::nullopt;

  ULONG size = 0;
  const auto* exception = dump.Stream<MINIDUMP_EXCEPTION_STREAM>(ExceptionStream, &size);
  if (exception == nullptr) return std::nullopt;
  CrashFacts facts;
  facts.UnixSeconds = header->TimeDateStamp;
  facts.ExceptionCode = exception->ExceptionRecord.ExceptionCode;
  const ULONG64 address = exception->ExceptionRecord.ExceptionAddress;
  // Starts as the plain address and stays so, with Module empty, when no listed module holds it.
  facts.Offset = address;

  if (const auto* modules = dump.Stream<MINIDUMP_MODULE_LIST>(ModuleListStream, &size)) {
    // Trusts no more entries than the stream's bytes hold after the count. For example, a stream
    // with room for two modules that claims ten is read as two.
    const ULONG32 count =
        std::min<ULONG32>(modules->NumberOfModules,
                          static_cast<ULONG32>((size - sizeof(ULONG32)) / sizeof(MINIDUMP_MODULE)));
    for (ULONG32 i = 0; i < count; ++i) {
      const MINIDUMP_MODULE& module = modules->Modules[i];
      // The check uses subtraction so that base plus size cannot overflow. The range is half-open.
      if (address >= module.BaseOfImage && address - module.BaseOfImage < module.SizeOfImage) {
        facts.Module = FileName(dump.StringAt(module.ModuleNameRva));
        facts.Offset = address - module.BaseOfImage;
        break;
      }
    }
  }
  if (const auto* comment = dump.Stream<char>(CommentStreamA, &size)) {
    // Bounded by the stream size in case no terminator falls inside it.
    std::string_view text(comment, strnlen(comment, size));
    if (text.starts_with(VersionPrefix)) text.remove_prefix(VersionPrefix.size());
    facts.Version = std::string(text);
  }
  return facts;
}

}  // namespace

std::optional<CrashFacts> ReadCrashDump(const std::wstring& path) {
  const UniqueModule dbghelp(LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!dbghelp) return std::nullopt;
  const auto read = LookUpFunction<MiniDumpReadDumpStreamFunction>(dbghelp.Get(), "MiniDumpReadDumpStream");
  if (read == nullptr) return std::nullopt;

  // FILE_SHARE_DELETE lets another handle delete or rename the dump while it is mapped.
  const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  // An empty file cannot be mapped, so it is refused here.
  if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart == 0) return std::nullopt;
  const UniqueHandle mapping(CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return std::nullopt;
  const UniqueView view(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
  if (!view) return std::nullopt;
  // The mapping and view stay open until ReadMapped returns. The strings in the returned facts are
  // copies, so nothing points into the view afterwards.
  return ReadMapped(MappedDump{view.Get(), static_cast<ULONGLONG>(size.QuadPart), read});
}

std::vector<std::wstring> ListCrashDumps(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((folder + L"\\crash-*.dmp").c_str(), &found);
  // No match, or no such folder, gives an empty list.
  if (search == INVALID_HANDLE_VALUE) return {};
  do {
    names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // The names are sorted before the folder is prepended. Because the stem begins with a
  // fixed-width time, descending order puts the newest dump first.
  std::sort(names.begin(), names.end(), std::greater<>());
  for (std::wstring& name : names) name = folder + L"\\" + name;
  return names;
}

}  // namespace quarvelin
