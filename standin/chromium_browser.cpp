/*
 * Runs a headless Linux browser from inside Wine. Start makes a profile folder in the temporary
 * folder and launches the browser through /bin/sh with the profile's Linux path. It then polls the
 * profile for browser.pid and DevToolsActivePort and connects the session to the announced port
 * and path. Shutdown, also run by the destructor, closes the browser over the protocol, waits for
 * its Linux process or kills it, and deletes the profile. Linux processes are watched through
 * Z:\proc, since Wine gives back no usable process handle.
 */
#include "standin/chromium_browser.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/utf_conversion.h"
#include "standin/journal.h"

namespace quarvelin::standin {

namespace {

constexpr wchar_t ProfilePrefix[] = L"quarvelin-standin-";
constexpr DWORD StartTimeoutMs = 20000;
constexpr DWORD ExitTimeoutMs = 5000;

// Returns true whenever the file opens, even if a read then fails; reading stops once more than 64
// KiB is held, so contents can overshoot by one 4 KiB buffer.
bool ReadSmallFile(const std::wstring& path, std::string& contents) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  contents.clear();
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    contents.append(buffer, read);
    if (contents.size() > 65536) break;
  }
  CloseHandle(file);
  return true;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

unsigned long ReadPid(const std::wstring& profileWindows) {
  std::string text;
  if (!ReadSmallFile(profileWindows + L"\\browser.pid", text)) return 0;
  // A missing pid file gives 0, which callers treat as "not known yet"; strtoul reads the leading
  // digits and ignores the rest.
  return std::strtoul(text.c_str(), nullptr, 10);
}

// Starts a Linux program given as a Windows path with a command line; Wine
// hands back no usable process, so nothing is kept of it.
HRESULT StartLinuxProgram(const std::wstring& program, std::wstring commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    return HRESULT_FROM_WIN32(GetLastError());
  }
  if (process.hThread != nullptr) CloseHandle(process.hThread);
  if (process.hProcess != nullptr) CloseHandle(process.hProcess);
  return S_OK;
}

// The Windows temporary folder lies inside this Wine prefix, so a profile
// there belongs to the shells of this prefix only, whose process ids the
// clean-up can check.
std::wstring TempFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  std::wstring folder(buffer, length <= MAX_PATH ? length : 0);
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder;
}

// Wine's own export: the Linux path of a Windows path (the browser is a
// Linux program and takes Linux paths).
std::wstring LinuxPathOf(const std::wstring& windowsPath) {
  using Convert = char*(__cdecl*)(const wchar_t*);
  const auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (convert == nullptr) return {};
  char* converted = convert(windowsPath.c_str());
  if (converted == nullptr) return {};
  std::wstring path = Utf8ToWide(converted);
  HeapFree(GetProcessHeap(), 0, converted);
  return path;
}

}  // namespace

bool LinuxProcessAlive(unsigned long pid) {
  // Ids 0 and 1 are never treated as the browser: 0 means unknown, and 1 is Linux's init.
  if (pid <= 1) return false;
  std::string stat;
  if (!ReadSmallFile(L"Z:\\proc\\" + std::to_wstring(pid) + L"\\stat", stat)) return false;
  // "pid (name) S ...": the state follows the last parenthesis.
  const std::size_t close = stat.rfind(')');
  // A stat line without a readable state counts as alive, so a process is reported gone only when
  // /proc has no entry or shows Z or X.
  if (close == std::string::npos || close + 2 >= stat.size()) return true;
  const char state = stat[close + 2];
  return state != 'Z' && state != 'X';
}

void KillLinuxProcess(unsigned long pid) {
  if (pid <= 1) return;
  StartLinuxProgram(L"Z:\\bin\\kill", L"/bin/kill -KILL " + std::to_wstring(pid));
}

void RemoveFolderTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      // Folders that are reparse points are not descended into, so the removal never follows a
      // link out of the tree.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
          (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        RemoveFolderTree(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

ChromiumBrowser::~ChromiumBrowser() { Shutdown(); }

HRESULT ChromiumBrowser::Start(const ChromiumSettings& settings) {
  const double began = MillisecondsSinceLoad();
  // Settings name the program by its Linux path; checking its Windows form first makes a missing
  // browser fail before any folder is made.
  if (!FileExists(WindowsPathOfLinuxPath(settings.Program))) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  wchar_t name[64];
  // The process id in the name is what CleanUpAbandonedProfiles parses back; the tick count keeps
  // successive profiles of one shell apart.
  std::swprintf(name, 64, L"%ls%lu-%llu", ProfilePrefix, GetCurrentProcessId(),
                static_cast<unsigned long long>(GetTickCount64()));
  profileWindows_ = TempFolder() + L"\\" + name;
  if (!CreateDirectoryW(profileWindows_.c_str(), nullptr)) return HRESULT_FROM_WIN32(GetLastError());
  const std::wstring& profileWindows = profileWindows_;
  profile_ = LinuxPathOf(profileWindows);
  if (profile_.empty()) {
    RemoveFolderTree(profileWindows);
    return E_NOTIMPL;  // not under Wine: there is no Linux browser to start
  }
  HRESULT result = StartLinuxProgram(L"Z:\\bin\\sh", ShellCommandLine(BrowserLaunchScript(settings, profile_)));
  if (FAILED(result)) {
    RemoveFolderTree(profileWindows);
    return result;
  }
  started_ = true;  // from here on Shutdown has something to end

  // Chromium writes the port and the browser's WebSocket path once it listens.
  const ULONGLONG deadline = GetTickCount64() + StartTimeoutMs;
  std::string announced;
  result = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  while (GetTickCount64() < deadline) {
    // The pid is read again on each pass until it appears, so a browser that dies after writing it
    // ends the wait early instead of at the deadline.
    if (pid_ == 0) pid_ = ReadPid(profileWindows);
    // The file counts only once a newline follows the port, so a half-written first line is never
    // parsed.
    if (ReadSmallFile(profileWindows + L"\\DevToolsActivePort", announced) && announced.find('\n') != std::string::npos) {
      result = S_OK;
      break;
    }
    if (pid_ != 0 && !LinuxProcessAlive(pid_)) {
      result = HRESULT_FROM_WIN32(ERROR_PROCESS_ABORTED);
      break;
    }
    Sleep(20);
  }
  if (SUCCEEDED(result)) {
    const std::size_t newline = announced.find('\n');
    // strtoul stops at the newline, so only the first line gives the port:
    // "9222\n/devtools/browser/abc\n" gives 9222 and the path /devtools/browser/abc.
    const unsigned long port = std::strtoul(announced.c_str(), nullptr, 10);
    std::string path = announced.substr(newline + 1);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    result = port == 0 || port > 65535 || path.empty()
                 ? HRESULT_FROM_WIN32(ERROR_INVALID_DATA)
                 : session_->Connect(static_cast<unsigned short>(port), Utf8ToWide(path));
  }
  if (FAILED(result)) {
    // started_ is already set, so Shutdown also ends a browser that started but never answered,
    // and removes its profile.
    Shutdown();
    return result;
  }
  startedMs_ = MillisecondsSinceLoad() - began;
  return S_OK;
}

void ChromiumBrowser::Shutdown() {
  if (!started_) return;
  started_ = false;
  // Browser.close is only a first attempt; the pid wait and the kill below end the process whether
  // or not it answered.
  if (session_->Connected()) session_->Call("Browser.close", Json::object(), {}, 3000);
  session_->Close();
  const std::wstring& profileWindows = profileWindows_;
  // The pid may still be unknown if Start gave up early; reading it here lets the kill reach the
  // browser anyway.
  if (pid_ == 0) pid_ = ReadPid(profileWindows);
  const ULONGLONG deadline = GetTickCount64() + ExitTimeoutMs;
  while (pid_ != 0 && LinuxProcessAlive(pid_) && GetTickCount64() < deadline) Sleep(20);
  if (pid_ != 0 && LinuxProcessAlive(pid_)) {
    KillLinuxProcess(pid_);
    const ULONGLONG killed = GetTickCount64() + 2000;
    while (LinuxProcessAlive(pid_) && GetTickCount64() < killed) Sleep(20);
  }
  RemoveFolderTree(profileWindows);
}

void CleanUpAbandonedProfiles() {
  WIN32_FIND_DATAW found{};
  const std::wstring temp = TempFolder();
  HANDLE search = FindFirstFileW((temp + L"\\" + ProfilePrefix + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
    const std::wstring name = found.cFileName;
    const unsigned long shell = std::wcstoul(name.c_str() + wcslen(ProfilePrefix), nullptr, 10);
    if (shell == GetCurrentProcessId()) continue;
    // A shell whose process cannot be opened, or has exited, counts as gone; only a handle that is
    // still unsignalled keeps the profile.
    HANDLE owner = OpenProcess(SYNCHRONIZE, FALSE, shell);
    if (owner != nullptr) {
      const bool running = WaitForSingleObject(owner, 0) == WAIT_TIMEOUT;
      CloseHandle(owner);
      if (running) continue;
    }
    const std::wstring folder = temp + L"\\" + name;
    const unsigned long browser = ReadPid(folder);
    // ReadPid gives 0 when the pid file is missing, and LinuxProcessAlive rejects 0, so nothing is
    // killed in that case.
    if (LinuxProcessAlive(browser)) KillLinuxProcess(browser);
    RemoveFolderTree(folder);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace quarvelin::standin
