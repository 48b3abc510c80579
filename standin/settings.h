// The web view's settings. Derives from the third revision, so the first and
// second are served by the same object through QueryInterface.
#pragma once

#include "standin/com_refs.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::standin {

class Settings final
    : public CountedObject<InterfaceChain<ICoreWebView2Settings3, ICoreWebView2Settings2, ICoreWebView2Settings>> {
 public:
  explicit Settings(bool settings3Available) : settings3Available_(settings3Available) {}
  const char* LedgerType() const override { return "Settings"; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) override;
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) override;
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) override;

  bool DevToolsEnabled() const { return devToolsEnabled_; }
  bool DefaultContextMenusEnabled() const { return defaultContextMenusEnabled_; }
  bool BrowserAcceleratorKeysEnabled() const { return browserAcceleratorKeysEnabled_; }

 private:
  bool settings3Available_;
  // A fresh web view has all three on.
  bool devToolsEnabled_ = true;
  bool defaultContextMenusEnabled_ = true;
  bool browserAcceleratorKeysEnabled_ = true;
};

}  // namespace quarvelin::standin
