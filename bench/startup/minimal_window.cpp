// The yardstick for the shell's start-up: the least a Win32 program does to
// put a window on screen. It shows a window, writes the marker file named on
// its command line, and closes itself. (The loader benchmark has a yardstick of
// its own, bench/loader/minimal_window_startup.cpp, that sets an event instead:
// its reader runs inside Wine, while this one's runs outside and sees files.)
#include <windows.h>

#include <cstdio>

namespace {

LRESULT CALLBACK MinimalWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showState) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = MinimalWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = L"QuarvelinBenchMinimalWindow";
  RegisterClassExW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"minimal", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 1024, 720, nullptr, nullptr, instance, nullptr);
  ShowWindow(window, showState);
  UpdateWindow(window);
  if (commandLine != nullptr && commandLine[0] != L'\0') {
    FILE* marker = _wfopen(commandLine, L"wb");
    if (marker != nullptr) std::fclose(marker);
  }
  PostMessageW(window, WM_CLOSE, 0, 0);
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
