// Fakes of the web view runtime's objects, built on our own interface
// declarations and the program's COM object base (ComObject). Every call the shell makes is written to a shared call log in
// the order it happens, with its arguments.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <wrl/client.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/utf_conversion.h"
#include "webview/co_task_string.h"
#include "webview/com_object.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::testing {

using CallLog = std::vector<std::string>;

// Calls a fake is told to fail, by method name ("add_WebMessageReceived"),
// with the result each gives instead of S_OK. A failed registration keeps no
// handler, as a runtime's would.
using CallFailures = std::map<std::string, HRESULT>;

// S_OK, or the failure the call was told to give.
HRESULT Outcome(const CallFailures* failures, const std::string& method);

class FakeNavigationStartingArgs final : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
 public:
  // nullopt: get_Uri succeeds with a null string. fail: get_Uri fails.
  FakeNavigationStartingArgs(std::optional<std::wstring> uri, bool fail = false) : uri_(std::move(uri)), fail_(fail) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;

 private:
  std::optional<std::wstring> uri_;
  bool fail_;
};

class FakeNavigationCompletedArgs final : public ComObject<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  FakeNavigationCompletedArgs(bool isSuccess, bool fail = false,
                              COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN)
      : isSuccess_(isSuccess), fail_(fail), status_(status) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) override;
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override;

 private:
  bool isSuccess_;
  bool fail_;
  COREWEBVIEW2_WEB_ERROR_STATUS status_;
};

class FakeProcessFailedArgs final : public ComObject<ICoreWebView2ProcessFailedEventArgs> {
 public:
  // fail: get_ProcessFailedKind fails.
  explicit FakeProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind, bool fail = false) : kind_(kind), fail_(fail) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override;

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
  bool fail_;
};

class FakeWebMessageArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  // nullopt: a message posted as a JSON object, which TryGet refuses. source:
  // the posting document's URI (the shell's own pages are about:blank);
  // nullopt: get_Source fails.
  explicit FakeWebMessageArgs(std::optional<std::wstring> message, bool nullString = false,
                              std::optional<std::wstring> source = std::wstring(L"about:blank"))
      : message_(std::move(message)), nullString_(nullString), source_(std::move(source)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override;
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) override;
  // The string quoted and escaped as a runtime does (an embedded NUL shows as
  // \u0000); "{}" for a message posted as a JSON object.
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override;

 private:
  std::optional<std::wstring> message_;
  bool nullString_;
  std::optional<std::wstring> source_;
};

class FakeSettings final : public ComObject<InterfaceChain<ICoreWebView2Settings3, ICoreWebView2Settings>> {
 public:
  FakeSettings(CallLog* log, bool offerSettings3, const CallFailures* failures = nullptr)
      : log_(log), offerSettings3_(offerSettings3), failures_(failures) {}
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) override;
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) override;
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) override;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;


 private:
  CallLog* log_;
  bool offerSettings3_;
  const CallFailures* failures_;
};

// What the web view saw of one NavigateToString call.
struct NavigatedString {
  std::wstring Html;
  bool OverlayVisible = false;  // at the moment of the call
};

class FakeWebView final : public ComObject<ICoreWebView2> {
 public:
  FakeWebView(CallLog* log, bool offerSettings3) : log_(log), offerSettings3_(offerSettings3) {}
  ~FakeWebView() override;
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override;
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                    EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE Stop() override;

  std::vector<std::wstring> Navigations;
  int Stops = 0;
  std::vector<NavigatedString> Strings;  // the pages it took
  // NavigateToString refuses this many calls first (E_INVALIDARG, as for a
  // page over the size limit), keeping each refused page here.
  int RefuseStrings = 0;
  std::vector<std::wstring> RefusedStrings;
  std::vector<IUnknown*> Handlers;  // held, one reference each
  HRESULT NavigateResult = S_OK;
  std::function<void()> OnDestroyed;  // run when its last reference goes
  // Its own calls and those of the settings objects it hands out.
  CallFailures Failures;

 private:
  void Hold(IUnknown* handler, EventRegistrationToken* token);
  CallLog* log_;
  bool offerSettings3_;
};

class FakeController final : public ComObject<InterfaceChain<ICoreWebView2Controller2, ICoreWebView2Controller>> {
 public:
  FakeController(CallLog* log, ICoreWebView2* webView, bool offerController2)
      : log_(log), webView_(webView), offerController2_(offerController2) {}
  ~FakeController() override {
    if (OnDestroyed) OnDestroyed();
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

  std::vector<RECT> Bounds;
  CallFailures Failures;
  std::function<void()> OnDestroyed;  // run when its last reference goes

 private:
  CallLog* log_;
  Microsoft::WRL::ComPtr<ICoreWebView2> webView_;
  bool offerController2_;
};

class FakeEnvironment final : public ComObject<ICoreWebView2Environment> {
 public:
  explicit FakeEnvironment(CallLog* log, HRESULT result = S_OK) : log_(log), result_(result) {}
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;

  HWND Parent = nullptr;
  Microsoft::WRL::ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> Handler;

 private:
  CallLog* log_;
  HRESULT result_;
};

}  // namespace quarvelin::testing
