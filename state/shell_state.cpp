/*
 * Defines the shell's process-wide state with its starting values: no windows, no GDI+ token, no
 * icon, controller or web view, no pending home navigations, and OwnPage::None.
 */
#include "state/shell_state.h"

namespace quarvelin {

HWND ShellWindow = nullptr;
HWND OverlayWindow = nullptr;
ULONG_PTR GdiplusToken = 0;
std::unique_ptr<Gdiplus::Image> AppIconImage;
Microsoft::WRL::ComPtr<ICoreWebView2Controller> WebViewController;
Microsoft::WRL::ComPtr<ICoreWebView2> WebView;
bool IsHomeNavigation = false;
int PendingHomeNavigations = 0;
OwnPage OwnPageState = OwnPage::None;
std::wstring LatestNavigationUri;
std::wstring StartupFailureNoticeContent;
bool GoHomeOnceSetUp = false;
void (*StartEnvironmentCreation)() = nullptr;

}  // namespace quarvelin
