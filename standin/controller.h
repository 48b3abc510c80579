// The controller: hosts the web view in its parent window at its bounds.
#pragma once

#include "standin/com_refs.h"
#include "standin/web_view.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::standin {

// Derives from the second revision; whether QueryInterface admits to it is up
// to the scenario.
class Controller final : public CountedObject<InterfaceChain<ICoreWebView2Controller2, ICoreWebView2Controller>> {
 public:
  Controller(InternalRef<WebView> webView, bool controller2Available)
      : webView_(std::move(webView)), controller2Available_(controller2Available) {}
  const char* LedgerType() const override { return "Controller"; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                      EventRegistrationToken* token) override;
  ~Controller() override {
    if (webView_.Get() != nullptr) webView_->ControllerGone();
  }

 private:
  InternalRef<WebView> webView_;
  bool controller2Available_;
};

}  // namespace quarvelin::standin
