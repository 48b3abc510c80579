// window_probe: reads back the running shell's main window from outside the
// process, the way a player's desktop sees it, and acts on it.
//
//   window_probe.exe <command> [<command> ...]
//     wait <ms>           wait for the main window to exist and be visible
//     info                one JSON line: classes, styles, title, sizes, icons,
//                         children, handle count, GDI objects (as the system
//                         reports them and as counted in the GDI handle
//                         table), private bytes
//     minimize | restore  change the show state and wait for the move to settle
//     screenshot <file>   the main window's client area as a 24-bit BMP
//     close               post WM_CLOSE to the main window
//     place <x> <y> <w> <h>
//                         move and size the window as a player's drag would
//     count               how many main windows the desktop has, and whether
//                         the first is the foreground window and minimised
//     away <ms>           a window of the probe's own takes the foreground for
//                         ms, then the main window is brought back (alt-tab)
//     sleep <ms>
// Exit code 0 when every command worked, 2 when the window is not there.
#include <windows.h>
#include <psapi.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/utf_conversion.h"

namespace {

constexpr wchar_t MainClass[] = L"QuarvelinNativeDesktopWindow";

std::string Json(const std::wstring& text) {
  std::string out = "\"";
  for (char c : quarvelin::WideToUtf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string RectJson(const RECT& r) {
  char text[128];
  std::snprintf(text, sizeof(text), "[%ld,%ld,%ld,%ld]", r.left, r.top, r.right, r.bottom);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  // Bounded, so a hung window cannot hang the probe.
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &result);
  return text;
}

HWND FindMain() { return FindWindowW(MainClass, nullptr); }

std::string IconJson(HICON icon) {
  if (icon == nullptr) return "null";
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return "{\"handle\":true,\"readable\":false}";
  BITMAP colour{};
  int width = 0;
  int height = 0;
  if (info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof(colour), &colour) != 0) {
    width = colour.bmWidth;
    height = colour.bmHeight;
  }
  // The colours of the icon drawn at 32x32 on black: a fingerprint that tells
  // our icon from the system's default application icon.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 32);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 32, 32};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
  unsigned long long sum = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) sum = sum * 31 + GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);

  HICON fallback = LoadIconW(nullptr, IDI_APPLICATION);
  char text[256];
  std::snprintf(text, sizeof(text),
                "{\"handle\":true,\"readable\":true,\"width\":%d,\"height\":%d,\"fingerprint\":\"%016llx\","
                "\"is_system_default\":%s}",
                width, height, sum, icon == fallback ? "true" : "false");
  return text;
}

std::string ChildrenJson(HWND parent) {
  std::string out = "[";
  bool first = true;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    char numbers[160];
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    std::snprintf(numbers, sizeof(numbers), "\"style\":%ld,\"exstyle\":%ld,\"visible\":%s,\"id\":%ld,", style,
                  GetWindowLongW(child, GWL_EXSTYLE), (style & WS_VISIBLE) ? "true" : "false",
                  static_cast<long>(GetWindowLongPtrW(child, GWLP_ID)));
    out += std::string(first ? "" : ",") + "{\"class\":" + Json(ClassOf(child)) + ",\"text\":" + Json(TextOf(child)) +
           "," + numbers + "\"rect\":" + RectJson(rect) + "}";
    first = false;
  }
  return out + "]";
}

// The system's process list carries every process's handle count and private
// pages; it also answers where a per-process query across processes does not.
struct SystemFigures {
  long HandleCount = -1;
  long long PrivateBytes = -1;
};

SystemFigures SystemProcessFigures(DWORD pid) {
  using QueryFunction = LONG(WINAPI*)(int, void*, ULONG, ULONG*);
  auto query = reinterpret_cast<QueryFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  SystemFigures figures;
  if (query == nullptr) return figures;
  std::vector<unsigned char> buffer(1 << 20);
  ULONG needed = 0;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const LONG status = query(5 /* SystemProcessInformation */, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == 0) break;
    buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 65536));
    if (attempt == 3) return figures;
  }
  size_t offset = 0;
  for (;;) {
    const auto* entry = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(buffer.data() + offset);
    if (static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(entry->UniqueProcessId)) == pid) {
      figures.HandleCount = static_cast<long>(entry->HandleCount);
      figures.PrivateBytes = static_cast<long long>(entry->PrivatePageCount);
      return figures;
    }
    if (entry->NextEntryOffset == 0) return figures;
    offset += entry->NextEntryOffset;
  }
}

// The live GDI objects of a process, counted in the GDI handle table its
// process environment block points to (GdiSharedHandleTable): 24-byte
// entries, the object's type in byte 14, zero for a free entry. Wine keeps
// the table per process and gives it no owner, while its GetGuiResources
// reports 0; on Windows the table is shared and each entry names its owner.
// -1 when the table cannot be read.
long GdiTableObjects(HANDLE process, DWORD pid) {
  using QueryFunction = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
  auto query = reinterpret_cast<QueryFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION basic{};
  if (query == nullptr || query(process, ProcessBasicInformation, &basic, sizeof(basic), nullptr) != 0) return -1;
  constexpr size_t GdiSharedHandleTableOffset = 0xF8;  // in the 64-bit PEB
  void* table = nullptr;
  SIZE_T read = 0;
  if (!ReadProcessMemory(process, reinterpret_cast<const unsigned char*>(basic.PebBaseAddress) + GdiSharedHandleTableOffset,
                         &table, sizeof(table), &read) ||
      table == nullptr)
    return -1;
  constexpr size_t EntrySize = 24;
  constexpr size_t Entries = 0x10000;
  std::vector<unsigned char> entries(EntrySize * Entries);
  if (!ReadProcessMemory(process, table, entries.data(), entries.size(), &read)) return -1;
  long live = 0;
  for (size_t i = 0; i < read / EntrySize; ++i) {
    const unsigned char* entry = entries.data() + i * EntrySize;
    const unsigned owner = entry[8] | (entry[9] << 8);
    if (entry[14] != 0 && (owner == 0 || owner == (pid & 0xFFFF))) ++live;
  }
  return live;
}

std::string ProcessJson(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (process == nullptr) process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return "null";
  DWORD handles = 0;
  const BOOL haveHandles = GetProcessHandleCount(process, &handles);
  const DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
  const DWORD user = GetGuiResources(process, GR_USEROBJECTS);
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof(memory);
  const BOOL haveMemory =
      GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory));
  const long gdiTable = GdiTableObjects(process, pid);
  CloseHandle(process);
  const SystemFigures system = SystemProcessFigures(pid);
  char text[440];
  std::snprintf(text, sizeof(text),
                "{\"handle_count\":%ld,\"gdi_objects\":%lu,\"gdi_table_objects\":%ld,\"user_objects\":%lu,"
                "\"private_bytes\":%lld,\"working_set\":%lld,\"system_handle_count\":%ld,"
                "\"system_private_bytes\":%lld}",
                haveHandles ? static_cast<long>(handles) : -1L, gdi, gdiTable, user,
                haveMemory ? static_cast<long long>(memory.PrivateUsage) : -1LL,
                haveMemory ? static_cast<long long>(memory.WorkingSetSize) : -1LL, system.HandleCount,
                system.PrivateBytes);
  return text;
}

std::string InfoJson(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  RECT outer{};
  RECT client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  char numbers[256];
  std::snprintf(numbers, sizeof(numbers),
                "\"pid\":%lu,\"style\":%ld,\"exstyle\":%ld,\"class_style\":%lu,\"iconic\":%s,\"zoomed\":%s,"
                "\"visible\":%s,",
                pid, GetWindowLongW(window, GWL_STYLE), GetWindowLongW(window, GWL_EXSTYLE),
                static_cast<unsigned long>(GetClassLongW(window, GCL_STYLE)), IsIconic(window) ? "true" : "false",
                IsZoomed(window) ? "true" : "false", IsWindowVisible(window) ? "true" : "false");
  HICON big = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
  HICON small = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
  return "{\"command\":\"info\",\"class\":" + Json(ClassOf(window)) + ",\"title\":" + Json(TextOf(window)) + "," +
         numbers + "\"window_rect\":" + RectJson(outer) + ",\"client_rect\":" + RectJson(client) +
         ",\"icon\":" + IconJson(big) + ",\"small_icon\":" + IconJson(small) +
         ",\"children\":" + ChildrenJson(window) + ",\"process\":" + ProcessJson(pid) + "}";
}

bool WriteBmp(const std::wstring& path, HDC dc, HBITMAP bitmap, int width, int height) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = width;
  header.biHeight = height;  // bottom-up
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  const DWORD stride = ((static_cast<DWORD>(width) * 3 + 3) / 4) * 4;
  std::vector<unsigned char> pixels(static_cast<size_t>(stride) * static_cast<size_t>(height));
  if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
                DIB_RGB_COLORS) == 0)
    return false;
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(header);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  header.biSizeImage = static_cast<DWORD>(pixels.size());
  FILE* out = _wfopen(path.c_str(), L"wb");
  if (out == nullptr) return false;
  std::fwrite(&file, sizeof(file), 1, out);
  std::fwrite(&header, sizeof(header), 1, out);
  std::fwrite(pixels.data(), 1, pixels.size(), out);
  std::fclose(out);
  return true;
}

// Copies the client area from the screen, as the player sees it.
bool Screenshot(HWND window, const std::wstring& path) {
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  const int width = client.right;
  const int height = client.bottom;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
  SelectObject(dc, old);
  const bool written = WriteBmp(path, dc, bitmap, width, height);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return written;
}

BOOL CALLBACK CountMain(HWND window, LPARAM count) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (std::wstring(name) == MainClass) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// Switching away and back as a player does: another program's window comes
// to the front, then the shell's again.
bool SwitchAwayAndBack(HWND window, DWORD awayMs) {
  HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (other == nullptr) return false;
  SetForegroundWindow(other);
  const DWORD start = GetTickCount();
  MSG message;
  while (GetTickCount() - start < awayMs) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }
  const bool wasAway = GetForegroundWindow() == other;
  SetForegroundWindow(window);
  Sleep(300);
  DestroyWindow(other);
  return wasAway && GetForegroundWindow() == window;
}

HWND WaitForMain(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindMain();
    if (window != nullptr && IsWindowVisible(window)) return window;
    if (GetTickCount() - start > timeoutMs) return nullptr;
    Sleep(20);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  HWND window = nullptr;
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const std::wstring command = argv[i];
    if (command == L"sleep" && i + 1 < argc) {
      Sleep(static_cast<DWORD>(_wtoi(argv[++i])));
      continue;
    }
    if (command == L"wait" && i + 1 < argc) {
      window = WaitForMain(static_cast<DWORD>(_wtoi(argv[++i])));
      std::printf("{\"command\":\"wait\",\"found\":%s}\n", window ? "true" : "false");
      std::fflush(stdout);
      if (window == nullptr) return 2;
      continue;
    }
    if (window == nullptr) window = FindMain();
    if (window == nullptr) {
      std::printf("{\"command\":%s,\"error\":\"no main window\"}\n", Json(command).c_str());
      return 2;
    }
    if (command == L"info") {
      std::printf("%s\n", InfoJson(window).c_str());
    } else if (command == L"minimize" || command == L"restore") {
      ShowWindow(window, command == L"minimize" ? SW_MINIMIZE : SW_RESTORE);
      Sleep(300);
      std::printf("{\"command\":%s,\"iconic\":%s}\n", Json(command).c_str(), IsIconic(window) ? "true" : "false");
    } else if (command == L"screenshot" && i + 1 < argc) {
      const std::wstring path = argv[++i];
      SetForegroundWindow(window);
      const bool ok = Screenshot(window, path);
      if (!ok) status = 1;
      std::printf("{\"command\":\"screenshot\",\"path\":%s,\"ok\":%s}\n", Json(path).c_str(), ok ? "true" : "false");
    } else if (command == L"send-app-message" && i + 2 < argc) {
      // As any other program on the desktop may: WM_APP+n with an lParam of
      // its choosing, sent across processes.
      const UINT message = WM_APP + static_cast<UINT>(_wtoi(argv[++i]));
      const LPARAM lParam = static_cast<LPARAM>(_wcstoui64(argv[++i], nullptr, 0));
      DWORD_PTR answer = 0;
      const bool answered =
          SendMessageTimeoutW(window, message, 0, lParam, SMTO_ABORTIFHUNG, 5000, &answer) != 0;
      std::printf("{\"command\":\"send-app-message\",\"answered\":%s}\n", answered ? "true" : "false");
    } else if (command == L"place" && i + 4 < argc) {
      const int x = _wtoi(argv[i + 1]), y = _wtoi(argv[i + 2]), w = _wtoi(argv[i + 3]), h = _wtoi(argv[i + 4]);
      i += 4;
      SetWindowPos(window, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
      Sleep(300);
      RECT outer{};
      GetWindowRect(window, &outer);
      std::printf("{\"command\":\"place\",\"window_rect\":%s}\n", RectJson(outer).c_str());
    } else if (command == L"count") {
      int count = 0;
      EnumWindows(&CountMain, reinterpret_cast<LPARAM>(&count));
      std::printf("{\"command\":\"count\",\"windows\":%d,\"foreground\":%s,\"iconic\":%s}\n", count,
                  GetForegroundWindow() == window ? "true" : "false", IsIconic(window) ? "true" : "false");
    } else if (command == L"away" && i + 1 < argc) {
      const bool back = SwitchAwayAndBack(window, static_cast<DWORD>(_wtoi(argv[++i])));
      if (!back) status = 1;
      std::printf("{\"command\":\"away\",\"back\":%s}\n", back ? "true" : "false");
    } else if (command == L"close") {
      PostMessageW(window, WM_CLOSE, 0, 0);
      std::printf("{\"command\":\"close\"}\n");
    } else {
      std::printf("{\"command\":%s,\"error\":\"unknown command\"}\n", Json(command).c_str());
      status = 1;
    }
    std::fflush(stdout);
  }
  return status;
}
