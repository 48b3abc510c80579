#include "standin/settings.h"

#include "standin/interface_names.h"
#include "standin/journal.h"
#include "standin/runtime.h"

namespace quarvelin::standin {

namespace {

std::string ValueArgs(BOOL value) { return JsonObjectText().Bool("value", value != FALSE).Finish(); }

}  // namespace

HRESULT Settings::QueryInterface(REFIID iid, void** object) {
  HRESULT result = E_NOINTERFACE;
  if (object == nullptr) {
    result = E_POINTER;
  } else if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(ICoreWebView2Settings)) ||
             IsEqualIID(iid, __uuidof(ICoreWebView2Settings2)) ||
             (settings3_available_ && IsEqualIID(iid, __uuidof(ICoreWebView2Settings3)))) {
    *object = static_cast<ICoreWebView2Settings3*>(this);
    AddRef();
    result = S_OK;
  } else {
    *object = nullptr;
  }
  Runtime::Get().journal().Call("ICoreWebView2Settings::QueryInterface", InterfaceArgsJson(iid), result);
  return result;
}

HRESULT Settings::put_AreDevToolsEnabled(BOOL enabled) {
  dev_tools_enabled_ = enabled != FALSE;
  Runtime::Get().journal().Call("ICoreWebView2Settings::put_AreDevToolsEnabled", ValueArgs(enabled), S_OK);
  return S_OK;
}

HRESULT Settings::put_AreDefaultContextMenusEnabled(BOOL enabled) {
  default_context_menus_enabled_ = enabled != FALSE;
  Runtime::Get().journal().Call("ICoreWebView2Settings::put_AreDefaultContextMenusEnabled", ValueArgs(enabled), S_OK);
  return S_OK;
}

HRESULT Settings::put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) {
  browser_accelerator_keys_enabled_ = enabled != FALSE;
  Runtime::Get().journal().Call("ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled", ValueArgs(enabled),
                                S_OK);
  return S_OK;
}

}  // namespace quarvelin::standin
