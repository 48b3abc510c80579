/*
 * Implements the web view settings object as a recorder: each handled call stores the requested
 * value and writes a Journal entry with the method name, its arguments and the result.
 * QueryInterface can refuse ICoreWebView2Settings3 when the scenario marks it unavailable, and
 * otherwise defers to CountedObject.
 */
#include "standin/settings.h"

#include "standin/interface_names.h"
#include "standin/journal.h"
#include "standin/runtime.h"

namespace quarvelin::standin {

namespace {

// Any non-zero BOOL is recorded as true, matching how the setters store it.
std::string ValueArgs(BOOL value) { return JsonObjectText().Bool("value", value != FALSE).Finish(); }

}  // namespace

HRESULT Settings::QueryInterface(REFIID iid, void** object) {
  HRESULT result = E_NOINTERFACE;
  // The refusal applies only with a non-null out pointer, which it clears; a null pointer goes on
  // to CountedObject.
  if (object != nullptr && !settings3Available_ && IsEqualIID(iid, __uuidof(ICoreWebView2Settings3))) {
    *object = nullptr;
  } else {
    result = CountedObject::QueryInterface(iid, object);
  }
  // Refused queries are journalled too, with the interface asked for and E_NOINTERFACE.
  Runtime::Get().Journal().Call("ICoreWebView2Settings::QueryInterface", InterfaceArgsJson(iid), result);
  return result;
}

HRESULT Settings::put_AreDevToolsEnabled(BOOL enabled) {
  devToolsEnabled_ = enabled != FALSE;
  Runtime::Get().Journal().Call("ICoreWebView2Settings::put_AreDevToolsEnabled", ValueArgs(enabled), S_OK);
  return S_OK;
}

HRESULT Settings::put_AreDefaultContextMenusEnabled(BOOL enabled) {
  defaultContextMenusEnabled_ = enabled != FALSE;
  Runtime::Get().Journal().Call("ICoreWebView2Settings::put_AreDefaultContextMenusEnabled", ValueArgs(enabled), S_OK);
  return S_OK;
}

HRESULT Settings::put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) {
  browserAcceleratorKeysEnabled_ = enabled != FALSE;
  // The journal names this setter under ICoreWebView2Settings3, the interface QueryInterface can
  // refuse.
  Runtime::Get().Journal().Call("ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled", ValueArgs(enabled),
                                S_OK);
  return S_OK;
}

}  // namespace quarvelin::standin
