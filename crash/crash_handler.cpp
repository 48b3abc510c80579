#include "crash/crash_handler.h"

#include <dbghelp.h>

#include <atomic>
#include <cstdlib>
#include <exception>

#include "base/debug_line.h"
#include "base/environment_variable.h"
#include "base/function_override.h"
#include "base/unique_any.h"
#include "base/utf_conversion.h"
#include "config/app_constants.h"
#include "crash/crash_report.h"

namespace quarvelin {

namespace {

// Set once at install, read at crash time: a crash must not allocate to find out where it goes.
std::wstring Folder;
std::string Version;
std::terminate_handler PreviousTerminate = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER PreviousFilter = nullptr;
std::atomic<bool> Reporting{false};
thread_local int WindowProcedureDepth = 0;

using MiniDumpWriteDumpFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                                PMINIDUMP_EXCEPTION_INFORMATION, PMINIDUMP_USER_STREAM_INFORMATION,
                                                PMINIDUMP_CALLBACK_INFORMATION);

struct DumpRequest {
  EXCEPTION_POINTERS* Exception;
  DWORD ThreadId;
};

std::uint32_t UnixSecondsNow(unsigned* milliseconds) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr ULONGLONG TicksPerSecond = 10'000'000ULL;
  constexpr ULONGLONG UnixEpochInTicks = 116'444'736'000'000'000ULL;
  *milliseconds = static_cast<unsigned>((ticks / 10'000ULL) % 1000);
  return static_cast<std::uint32_t>((ticks - UnixEpochInTicks) / TicksPerSecond);
}

void LocateAddress(const void* address, CrashFacts* facts) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module)) {
    facts->Offset = reinterpret_cast<std::uintptr_t>(address);
    return;
  }
  wchar_t path[MAX_PATH]{};
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  const std::wstring_view full(path, length);
  const std::size_t slash = full.find_last_of(L"\\/");
  facts->Module = std::wstring(slash == std::wstring_view::npos ? full : full.substr(slash + 1));
  facts->Offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(module);
}

bool WriteTextFile(const std::wstring& path, const std::string& text) {
  const UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
  DWORD written = 0;
  return file && WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

bool WriteDump(const std::wstring& path, const DumpRequest& request) {
  // From the system folder only: a dbghelp.dll planted beside the program must not run in it.
  const UniqueModule dbghelp(LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!dbghelp) return false;
  const auto write = LookUpFunction<MiniDumpWriteDumpFunction>(dbghelp.Get(), "MiniDumpWriteDump");
  if (write == nullptr) return false;
  const UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
  if (!file) return false;

  MINIDUMP_EXCEPTION_INFORMATION exception{request.ThreadId, request.Exception, FALSE};
  // The release goes into the dump itself, so a dump that travels alone still says which symbols it needs.
  std::string comment = "Quarvelin " + Version;
  MINIDUMP_USER_STREAM versionStream{CommentStreamA, static_cast<ULONG>(comment.size() + 1), comment.data()};
  MINIDUMP_USER_STREAM_INFORMATION streams{1, &versionStream};
  return write(GetCurrentProcess(), GetCurrentProcessId(), file.Get(), MiniDumpNormal, &exception, &streams,
               nullptr) != FALSE;
}

void RemoveOldReports() {
  std::vector<std::wstring> stems;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((Folder + L"\\crash-*.dmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    stems.push_back(name.substr(0, name.size() - 4));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  for (const std::wstring& stem : StemsToRemove(std::move(stems), KeptCrashDumps)) {
    DeleteFileW((Folder + L"\\" + stem + L".dmp").c_str());
    DeleteFileW((Folder + L"\\" + stem + L".txt").c_str());
  }
}

// Runs on a thread of its own, so a crash from a stack overflow still has a
// stack to write the dump with.
DWORD WINAPI WriteReport(void* parameter) {
  const DumpRequest& request = *static_cast<const DumpRequest*>(parameter);
  if (Folder.empty()) return 1;
  CreateDirectoryW(Folder.substr(0, Folder.find_last_of(L'\\')).c_str(), nullptr);
  CreateDirectoryW(Folder.c_str(), nullptr);

  CrashFacts facts;
  unsigned milliseconds = 0;
  facts.UnixSeconds = UnixSecondsNow(&milliseconds);
  facts.Version = Version;
  facts.ExceptionCode = request.Exception->ExceptionRecord->ExceptionCode;
  LocateAddress(request.Exception->ExceptionRecord->ExceptionAddress, &facts);

  const std::wstring stem = Folder + L"\\" + CrashFileStem(facts.UnixSeconds, milliseconds, GetCurrentProcessId());
  const bool dumped = WriteDump(stem + L".dmp", request);
  WriteTextFile(stem + L".txt", FormatCrashSummary(facts));
  RemoveOldReports();
  WriteDebugLine(L"Quarvelin: crashed at " + Utf8ToWide(FormatModuleOffset(facts.Module, facts.Offset)) +
                 (dumped ? L"; dump written to " : L"; no dump could be written to ") + stem + L".dmp");
  return dumped ? 0 : 1;
}

void WriteReportFor(EXCEPTION_POINTERS* exception) {
  DumpRequest request{exception, GetCurrentThreadId()};
  const UniqueHandle writer(CreateThread(nullptr, 0, &WriteReport, &request, 0, nullptr));
  if (writer) {
    WaitForSingleObject(writer.Get(), INFINITE);
  } else {
    WriteReport(&request);
  }
}

// Once only: a second crash while the first is reported waits for the end
// rather than writing a second dump of the same broken process.
bool ClaimReport() {
  if (!Reporting.exchange(true)) return true;
  Sleep(INFINITE);
  return false;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  // A C++ throw passes here on its way to std::terminate (and the runtime's
  // own filter lets it go on); the terminate handler reports it.
  if (IsGccUnwindCode(exception->ExceptionRecord->ExceptionCode)) {
    return PreviousFilter != nullptr ? PreviousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
  }
  ReportCrashAndExit(exception);
}

LONG WINAPI OnFirstChanceException(EXCEPTION_POINTERS* exception) {
  // Only faults inside our own window procedures: the system may swallow
  // those on the way back through a callback, leaving the shell running in an
  // unknown state. Everything else takes its usual path.
  if (WindowProcedureDepth > 0 && IsFault(exception->ExceptionRecord->ExceptionCode)) {
    ReportCrashAndExit(exception);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

void OnTerminate() {
  if (!Reporting.exchange(true)) {
    CONTEXT context{};
    RtlCaptureContext(&context);
    EXCEPTION_RECORD record{};
    record.ExceptionCode = UncaughtCxxExceptionCode;
    record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
    EXCEPTION_POINTERS pointers{&record, &context};
    WriteReportFor(&pointers);
  }
  // The previous handler writes its debugger line and aborts.
  if (PreviousTerminate != nullptr) PreviousTerminate();
  std::abort();
}

}  // namespace

std::wstring CrashFolderPath() {
  const std::optional<std::wstring> localAppData = ReadEnvironmentVariable(L"LOCALAPPDATA");
  if (!localAppData || localAppData->empty()) return {};
  std::wstring folder = *localAppData;
  if (folder.back() != L'\\') folder += L'\\';
  return folder + CrashFolder;
}

void InstallCrashHandler(std::string_view version) {
  Folder = CrashFolderPath();
  Version = std::string(version);
  PreviousFilter = SetUnhandledExceptionFilter(&OnUnhandledException);
  PreviousTerminate = std::set_terminate(&OnTerminate);
  // First in the chain, so no other handler can resume past the fault first.
  AddVectoredExceptionHandler(1, &OnFirstChanceException);
}

void ReportCrashAndExit(EXCEPTION_POINTERS* exception) {
  if (ClaimReport()) WriteReportFor(exception);
  TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  std::abort();  // TerminateProcess does not return for the current process
}

WindowProcedureScope::WindowProcedureScope() noexcept { ++WindowProcedureDepth; }
WindowProcedureScope::~WindowProcedureScope() { --WindowProcedureDepth; }

}  // namespace quarvelin
