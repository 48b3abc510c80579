// What the stand-in raises when a page or the player asks something of the
// window: the argument objects of the accelerator-key and new-window events,
// and which keys count as accelerator keys.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "standin/com_refs.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::standin {

class AcceleratorKeyArgs final : public CountedObject<ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  AcceleratorKeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key, INT lParam) : kind_(kind), key_(key), lParam_(lParam) {}
  const char* LedgerType() const override { return "AcceleratorKeyPressedEventArgs"; }
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override;
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override;
  HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lParam) override;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
  bool Handled() const { return handled_; }

 private:
  COREWEBVIEW2_KEY_EVENT_KIND kind_;
  UINT key_;
  INT lParam_;
  bool handled_ = false;
};

class NewWindowArgs final : public CountedObject<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NewWindowArgs(std::wstring uri) : uri_(std::move(uri)) {}
  const char* LedgerType() const override { return "NewWindowRequestedEventArgs"; }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
  bool Handled() const { return handled_; }

 private:
  std::wstring uri_;
  bool handled_ = false;
};

// The kind of a key message, or nothing when the key is no accelerator key.
// As in a browser, accelerator keys are those with Alt (the system keys),
// those with Ctrl, and the function keys; typing keys go to the page alone.
std::optional<COREWEBVIEW2_KEY_EVENT_KIND> AcceleratorKeyKind(UINT message, WPARAM virtualKey, bool ctrlDown);

// The window a runtime opens of its own for a new-window request no handler
// took: a plain top-level window titled with the URI, so a screenshot or a
// window count shows it.
void OpenRuntimeWindow(const std::wstring& uri);

}  // namespace quarvelin::standin
