// quarvelin-doctor crashes [--folder PATH]: the shell's crash reports, newest
// first, each read from the dump itself: its file, time, version, exception
// code and the faulting module with the offset into it.
#include <cstdio>
#include <string>

#include "base/utf_conversion.h"
#include "crash/crash_handler.h"
#include "crash/dump_reader.h"
#include "tools/doctor/doctor_commands.h"

namespace quarvelin::doctor {

int RunCrashesCommand(std::span<const std::wstring_view> args) {
  std::wstring folder = CrashFolderPath();
  if (args.size() == 2 && args[0] == L"--folder") {
    folder = std::wstring(args[1]);
  } else if (!args.empty()) {
    return UsageError("crashes takes only --folder PATH");
  }
  if (folder.empty()) {
    WriteErr("quarvelin-doctor: LOCALAPPDATA is not set, so there is no crash folder\n");
    return 1;
  }
  const std::vector<std::wstring> dumps = ListCrashDumps(folder);
  std::string text = "Folder: " + WideToUtf8(folder) + "\nDumps: " + std::to_string(dumps.size()) + "\n";
  for (const std::wstring& path : dumps) {
    text += "\nDump: " + WideToUtf8(path) + "\n";
    const std::optional<CrashFacts> facts = ReadCrashDump(path);
    if (!facts) {
      text += "Unreadable: not a minidump with an exception in it\n";
      continue;
    }
    char code[16];
    std::snprintf(code, sizeof(code), "0x%08X", static_cast<unsigned>(facts->ExceptionCode));
    text += "Time: " + FormatUtcTime(facts->UnixSeconds) + "\nVersion: " + facts->Version + "\nException: " + code +
            "\nLocation: " + FormatModuleOffset(facts->Module, facts->Offset) + "\n";
  }
  WriteOut(text);
  return 0;
}

}  // namespace quarvelin::doctor
