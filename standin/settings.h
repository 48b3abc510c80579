// The web view's settings. Derives from the third revision, so the first and
// second are served by the same object through QueryInterface.
#pragma once

#include "standin/com_refs.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::standin {

class Settings final : public CountedObject<ICoreWebView2Settings3> {
 public:
  explicit Settings(bool settings3_available) : settings3_available_(settings3_available) {}
  const char* LedgerType() const override { return "Settings"; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) override;
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) override;
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) override;

  bool dev_tools_enabled() const { return dev_tools_enabled_; }
  bool default_context_menus_enabled() const { return default_context_menus_enabled_; }
  bool browser_accelerator_keys_enabled() const { return browser_accelerator_keys_enabled_; }

 private:
  bool settings3_available_;
  // A fresh web view has all three on.
  bool dev_tools_enabled_ = true;
  bool default_context_menus_enabled_ = true;
  bool browser_accelerator_keys_enabled_ = true;
};

}  // namespace quarvelin::standin
