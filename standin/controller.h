// The controller: hosts the web view in its parent window at its bounds.
#pragma once

#include "standin/com_refs.h"
#include "standin/web_view.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::standin {

// Derives from the second revision; whether QueryInterface admits to it is up
// to the scenario.
class Controller final : public CountedObject<ICoreWebView2Controller2> {
 public:
  Controller(InternalRef<WebView> web_view, bool controller2_available)
      : web_view_(std::move(web_view)), controller2_available_(controller2_available) {}
  const char* LedgerType() const override { return "Controller"; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override;

 private:
  InternalRef<WebView> web_view_;
  bool controller2_available_;
};

}  // namespace quarvelin::standin
