// Full screen and new windows on a real main window, through the handlers the
// shell registers with the web view and its controller.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "host/window_requests.h"
#include "tests/shell/import_patch.h"
#include "tests/shell/shell_fixture.h"
#include "tests/signing/debug_output_probe.h"
#include "webview/co_task_string.h"

namespace quarvelin::testing {
namespace {

using Microsoft::WRL::ComPtr;

// A web view that keeps the three handlers and answers the full-screen state
// it is told.
class WindowRequestsWebView final : public ComObject<ICoreWebView2> {
 public:
  // These members answer E_NOTIMPL; the tests here reach only the handler subscriptions and the
  // full-screen getter.
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
                                                   EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
                                                    EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler*,
                                                   EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler*,
                                                     EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    return E_NOTIMPL;
  }
  // Keeps the handler so a test can fire it later as a page would; the registration token is not
  // written.
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                   EventRegistrationToken*) override {
    NewWindow = handler;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler, EventRegistrationToken*) override {
    FullScreenChanged = handler;
    return S_OK;
  }
  // The shell reads this after the changed event to learn the page's new state; it answers the
  // field SetFullScreenElement last set.
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* contains) override {
    *contains = ContainsFullScreenElement ? TRUE : FALSE;
    return S_OK;
  }

  // What a page does: its element enters or leaves full screen.
  void SetFullScreenElement(bool contains) {
    // Set before Invoke so the handler's call to get_ContainsFullScreenElement already sees the
    // new value.
    ContainsFullScreenElement = contains;
    // ASSERT_TRUE in a void function returns from it on failure, so Invoke is not reached through
    // an empty pointer.
    ASSERT_TRUE(FullScreenChanged);
    // The event carries no arguments, so null is passed.
    FullScreenChanged->Invoke(this, nullptr);
  }

  bool ContainsFullScreenElement = false;
  ComPtr<ICoreWebView2NewWindowRequestedEventHandler> NewWindow;
  ComPtr<ICoreWebView2ContainsFullScreenElementChangedEventHandler> FullScreenChanged;
};

// A controller that records the bounds it is given and keeps the accelerator-key handler; focus
// moves and position notices are accepted and ignored.
class AcceleratorKeyController final : public ComObject<ICoreWebView2Controller> {
 public:
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    // Kept so the tests can check the web view was fitted to the client area after each change.
    Bounds = bounds;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                      EventRegistrationToken*) override {
    AcceleratorKey = handler;
    return S_OK;
  }

  RECT Bounds{};
  ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler> AcceleratorKey;
};

// A single fixed key event; Handled records whether the shell marked it as handled.
class KeyArgs final : public ComObject<ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  KeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key, INT lParam) : kind_(kind), key_(key), lParam_(lParam) {}
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override {
    *key = key_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lParam) override {
    *lParam = lParam_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    // Any nonzero BOOL counts as true.
    Handled = handled != FALSE;
    return S_OK;
  }
  bool Handled = false;

 private:
  COREWEBVIEW2_KEY_EVENT_KIND kind_;
  UINT key_;
  INT lParam_;
};

class NewWindowArgs final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NewWindowArgs(std::wstring uri) : uri_(std::move(uri)) {}
  // Each call returns a fresh CoTaskMem copy, since the WebView2 getter contract has the caller
  // free it; a failed copy is reported as E_OUTOFMEMORY.
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = MakeCoTaskString(uri_);
    return *uri != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    Handled = handled != FALSE;
    return S_OK;
  }
  bool Handled = false;

 private:
  std::wstring uri_;
};

// The parts of one ShellExecuteW call the tests check; parameters are only recorded as present or
// absent.
struct ShellExecuteCall {
  std::wstring Verb;
  std::wstring File;
  bool HasParameters = false;
};
// Global because the patched-in replacement is a plain function with no place to carry context;
// SetUp empties it before each test.
std::vector<ShellExecuteCall> ShellExecuteCalls;

// Stands in for ShellExecuteW while the import patch is active; 42 is returned because
// ShellExecuteW reports success with any value above 32.
HINSTANCE WINAPI RecordShellExecute(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR, INT) {
  ShellExecuteCalls.push_back(
      ShellExecuteCall{verb != nullptr ? verb : L"", file != nullptr ? file : L"", parameters != nullptr});
  return reinterpret_cast<HINSTANCE>(INT_PTR{42});
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class WindowRequestsTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // Called in both SetUp and TearDown so each test starts and ends with the shell's full-screen
    // state reset.
    ForgetFullScreen();
    ShellExecuteCalls.clear();
    // A window placed away from the monitor's corner and smaller than it, so
    // covering the monitor shows in its rectangle.
    SetWindowPos(ShellWindow, nullptr, 60, 40, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
    // Shown normal before the rectangle and style are read, so the values kept are those of a
    // normal, visible window.
    ShowWindow(ShellWindow, SW_SHOWNORMAL);
    // normalRect_ and normalStyle_ are what ExpectBackInItsPlace compares against after full
    // screen ends.
    GetWindowRect(ShellWindow, &normalRect_);
    normalStyle_ = GetWindowLongPtrW(ShellWindow, GWL_STYLE);
    webView_ = MakeComObject<WindowRequestsWebView>();
    controller_ = MakeComObject<AcceleratorKeyController>();
    // Set before SubscribeToWindowRequests, which registers its handlers through these objects;
    // the three checks below confirm each handler reached a fake.
    WebView = webView_;
    WebViewController = controller_;
    SubscribeToWindowRequests();
    ASSERT_TRUE(webView_->NewWindow);
    ASSERT_TRUE(webView_->FullScreenChanged);
    ASSERT_TRUE(controller_->AcceleratorKey);
  }
  void TearDown() override {
    ForgetFullScreen();
    ShellFixture::TearDown();
  }

  // rcMonitor is the whole monitor, not its work area, of the monitor nearest the window, which is
  // the area full screen must cover.
  static RECT MonitorRect() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(ShellWindow, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcMonitor;
  }
  static RECT WindowRect() {
    RECT rect{};
    GetWindowRect(ShellWindow, &rect);
    return rect;
  }

  // Calls the shell's accelerator-key handler directly and returns whether it set Handled; the
  // default lParam of 1 has bit 30 clear, so it is a first press, not a repeat.
  bool Press(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key, INT lParam = 1) {
    const ComPtr<KeyArgs> args = MakeComObject<KeyArgs>(kind, key, lParam);
    controller_->AcceleratorKey->Invoke(controller_.Get(), args.Get());
    return args->Handled;
  }
  bool PressF11() { return Press(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F11); }

  // Full screen must match the monitor exactly, lose caption and frame, and leave the web view and
  // overlay fitted to the new client area.
  void ExpectCoversTheMonitor() {
    EXPECT_TRUE(MainWindowIsFullScreen());
    EXPECT_TRUE(SameRect(WindowRect(), MonitorRect()));
    const LONG_PTR style = GetWindowLongPtrW(ShellWindow, GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME), 0);
    // Borderless: the client area is the whole monitor, and the web view and
    // the overlay were fitted to it.
    const RECT client = ShellClient();
    // The client width equals the monitor width, for example 1920 for a monitor spanning 0 to
    // 1920, which holds only once no frame is left.
    EXPECT_EQ(client.right, MonitorRect().right - MonitorRect().left);
    EXPECT_EQ(client.bottom, MonitorRect().bottom - MonitorRect().top);
    EXPECT_TRUE(SameRect(controller_->Bounds, client));
    EXPECT_TRUE(SameRect(OverlayRectInParent(), client));
  }
  // Leaving full screen must restore the exact rectangle and style taken in SetUp and fit the web
  // view to the restored client area.
  void ExpectBackInItsPlace() {
    EXPECT_FALSE(MainWindowIsFullScreen());
    EXPECT_TRUE(SameRect(WindowRect(), normalRect_));
    EXPECT_EQ(GetWindowLongPtrW(ShellWindow, GWL_STYLE), normalStyle_);
    EXPECT_TRUE(SameRect(controller_->Bounds, ShellClient()));
  }

  RECT normalRect_{};
  LONG_PTR normalStyle_ = 0;
  ComPtr<WindowRequestsWebView> webView_;
  ComPtr<AcceleratorKeyController> controller_;
};

TEST_F(WindowRequestsTest, ThePagesFullScreenCoversTheMonitorAndLeavingItReturnsTheWindowToItsPlace) {
  webView_->SetFullScreenElement(true);
  ExpectCoversTheMonitor();
  webView_->SetFullScreenElement(false);
  ExpectBackInItsPlace();
}

TEST_F(WindowRequestsTest, TheOverlayStillCoversTheClientAreaInFullScreen) {
  // The overlay is shown before entering full screen; afterwards it must still be visible and
  // stretched over the monitor-sized client area.
  ShowWindow(OverlayWindow, SW_SHOW);
  PressF11();
  EXPECT_TRUE(OverlayVisible());
  EXPECT_TRUE(SameRect(OverlayRectInParent(), ShellClient()));
  EXPECT_EQ(ShellClient().right, MonitorRect().right - MonitorRect().left);
}

TEST_F(WindowRequestsTest, F11TwiceEntersAndLeavesAndIsHandled) {
  EXPECT_TRUE(PressF11());
  ExpectCoversTheMonitor();
  EXPECT_TRUE(PressF11());
  ExpectBackInItsPlace();
}

TEST_F(WindowRequestsTest, AltEnterTogglesTheSameFullScreen) {
  // Alt+Enter enters and F11 leaves, so both keys drive one shared full-screen state.
  EXPECT_TRUE(Press(COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, VK_RETURN, 0x201c0001));
  ExpectCoversTheMonitor();
  EXPECT_TRUE(PressF11());
  ExpectBackInItsPlace();
}

TEST_F(WindowRequestsTest, F11LeavesThePagesFullScreenAndThePagesOwnLeaveThenChangesNothing) {
  // The sequence E, K, L from the rules table: F11 leaves the page's full screen and the page's
  // own leave then finds nothing to undo.
  webView_->SetFullScreenElement(true);
  PressF11();
  ExpectBackInItsPlace();
  webView_->SetFullScreenElement(false);
  ExpectBackInItsPlace();
}

TEST_F(WindowRequestsTest, AHeldF11TogglesOnceAndOtherKeysAreLeftAlone) {
  PressF11();
  // A repeated F11 is reported as handled, so it never reaches the page, yet the window stays full
  // screen because repeats do not toggle.
  EXPECT_TRUE(Press(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F11, (1 << 30) | 1));
  ExpectCoversTheMonitor();
  // Keys that are not toggles are left unhandled so the page still receives them.
  EXPECT_FALSE(Press(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_LEFT));
  EXPECT_FALSE(Press(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F5));
  EXPECT_FALSE(Press(COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, VK_F4, 0x20000001));
  ExpectCoversTheMonitor();
}

TEST_F(WindowRequestsTest, AMaximisedWindowReturnsMaximisedToItsNormalPlace) {
  // Maximised before entering, so leaving must restore the maximised state together with the
  // normal rectangle kept behind it.
  ShowWindow(ShellWindow, SW_MAXIMIZE);
  PressF11();
  EXPECT_TRUE(SameRect(WindowRect(), MonitorRect()));
  PressF11();
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  GetWindowPlacement(ShellWindow, &placement);
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  EXPECT_TRUE(IsZoomed(ShellWindow));
  // Restoring from maximised lands on the rectangle kept in SetUp, which shows full screen left
  // the normal rectangle untouched.
  ShowWindow(ShellWindow, SW_RESTORE);
  EXPECT_TRUE(SameRect(WindowRect(), normalRect_));
}

TEST_F(WindowRequestsTest, LeavingForClosingPutsTheWindowBack) {
  webView_->SetFullScreenElement(true);
  // LeaveFullScreen must restore the window even while the page still holds its element full
  // screen.
  LeaveFullScreen();
  ExpectBackInItsPlace();
}

struct NewWindowCase {
  const char* name;
  const wchar_t* uri;
  bool opened;
};
void PrintTo(const NewWindowCase& c, std::ostream* out) { *out << c.name; }

class NewWindowRequestsTest : public WindowRequestsTest, public ::testing::WithParamInterface<NewWindowCase> {};

TEST_P(NewWindowRequestsTest, IsHandledAndOnlyAWebAddressGoesToTheBrowser) {
  // Redirects the shell's ShellExecuteW import to RecordShellExecute for this test, so no browser
  // is launched and each call is recorded.
  ScopedImportPatch patch("shell32.dll", "ShellExecuteW", reinterpret_cast<void*>(&RecordShellExecute));
  ASSERT_TRUE(patch.Patched());
  DebugOutputProbe debugger;
  const ComPtr<NewWindowArgs> args = MakeComObject<NewWindowArgs>(GetParam().uri);
  webView_->NewWindow->Invoke(webView_.Get(), args.Get());
  // Handled is set for every address, opened or refused, so the web view never opens a window of
  // its own.
  EXPECT_TRUE(args->Handled);
  int refusals = 0;
  // Counts debug output lines reporting a refusal; a refused address must produce exactly one and
  // an opened one none.
  for (const std::string& line : debugger.Texts()) {
    if (line.find("refused a new window") != std::string::npos) ++refusals;
  }
  if (GetParam().opened) {
    ASSERT_EQ(ShellExecuteCalls.size(), 1u);
    EXPECT_EQ(ShellExecuteCalls[0].Verb, L"open");
    EXPECT_EQ(ShellExecuteCalls[0].File, GetParam().uri);
    // A plain address: nothing else (no signed header) goes with it.
    EXPECT_FALSE(ShellExecuteCalls[0].HasParameters);
    EXPECT_EQ(refusals, 0);
  } else {
    EXPECT_TRUE(ShellExecuteCalls.empty());
    EXPECT_EQ(refusals, 1);
  }
}

// Each address here comes from the rules table, so these cases check that the handler acts on
// DecideOnNewWindow's answer.
INSTANTIATE_TEST_SUITE_P(
    Table, NewWindowRequestsTest,
    ::testing::Values(NewWindowCase{"SecondOrigin", L"https://cdn.quarvelin.example/news.html", true},
                      NewWindowCase{"PlainHttp", L"http://127.0.0.1:8443/", true},
                      NewWindowCase{"JavaScript", L"javascript:alert(document.cookie)", false},
                      NewWindowCase{"File", L"file:///C:/windows/system32/calc.exe", false}));

}  // namespace
}  // namespace quarvelin::testing
