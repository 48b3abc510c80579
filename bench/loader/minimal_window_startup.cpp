// The yardstick for the loader's cost: the smallest program that registers a
// window class, shows a window and has it painted once, then exits. When its
// command line names an event, it sets that event at the first paint: the
// moment a player first sees a program. Its exit is not the yardstick: under
// Wine a closing window costs about 2 s of waiting that no player sees.
#include <windows.h>

namespace {

const wchar_t* ShownEventName = nullptr;

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      if (ShownEventName != nullptr) {
        HANDLE shown = OpenEventW(EVENT_MODIFY_STATE, FALSE, ShownEventName);
        if (shown != nullptr) {
          SetEvent(shown);
          CloseHandle(shown);
        }
        ShownEventName = nullptr;
      }
      DestroyWindow(window);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showCommand) {
  if (commandLine != nullptr && commandLine[0] != L'\0') ShownEventName = commandLine;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = CreateSolidBrush(RGB(16, 16, 20));
  windowClass.lpszClassName = L"QuarvelinStartupYardstick";
  if (RegisterClassExW(&windowClass) == 0) return 1;
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Quarvelin", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 1024, 720, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
