// Crashes the way its first argument says, with the shell's crash handler
// installed and its reports going to the folder named second (as
// LOCALAPPDATA):
//   wndproc-guarded    a guarded window procedure faults on a message sent
//                      from another thread
//   wndproc-unguarded  the same procedure, not guarded: the system swallows
//                      the fault and the probe prints "survived"
//   fault              a fault on the main thread, outside any procedure
//   throw              a C++ exception nothing catches
#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "crash/crash_handler.h"

namespace {

constexpr wchar_t ProbeClass[] = L"QuarvelinCrashProbe";
constexpr UINT FaultMessage = WM_APP + 7;
DWORD MainThread = 0;

extern "C" __declspec(noinline) void ProbeFaultInWindowProcedure() {
  // Reserved, never committed: a store there faults on every system (Wine
  // keeps the lowest pages mapped, so a null pointer would not do).
  int* volatile nowhere = static_cast<int*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS));
  *nowhere = 0x51;
}

LRESULT CALLBACK FaultingWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == FaultMessage) {
    ProbeFaultInWindowProcedure();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI SendFaultMessage(void* window) {
  SendMessageW(static_cast<HWND>(window), FaultMessage, 0, 0);
  PostThreadMessageW(MainThread, WM_QUIT, 0, 0);
  return 0;
}

int FaultInWindowProcedure(bool guarded) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc =
      guarded ? &quarvelin::GuardedWindowProcedure<&FaultingWindowProcedure> : &FaultingWindowProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = ProbeClass;
  RegisterClassExW(&windowClass);
  const HWND window = CreateWindowExW(0, ProbeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      windowClass.hInstance, nullptr);
  if (window == nullptr) return 90;
  MainThread = GetCurrentThreadId();
  const HANDLE sender = CreateThread(nullptr, 0, &SendFaultMessage, window, 0, nullptr);
  if (sender == nullptr) return 91;
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  WaitForSingleObject(sender, INFINITE);
  CloseHandle(sender);
  DestroyWindow(window);
  std::puts("survived");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring_view how = argv[1];
  SetEnvironmentVariableW(L"LOCALAPPDATA", argv[2]);
  quarvelin::InstallCrashHandler("9.8.7.6");
  if (how == L"wndproc-guarded") return FaultInWindowProcedure(true);
  if (how == L"wndproc-unguarded") return FaultInWindowProcedure(false);
  if (how == L"fault") ProbeFaultInWindowProcedure();
  if (how == L"throw") throw std::runtime_error("probe fault");
  return 2;
}
