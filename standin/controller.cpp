#include "standin/controller.h"

#include "standin/interface_names.h"
#include "standin/journal.h"
#include "standin/runtime.h"

namespace quarvelin::standin {

HRESULT Controller::QueryInterface(REFIID iid, void** object) {
  HRESULT result = E_NOINTERFACE;
  if (object == nullptr) {
    result = E_POINTER;
  } else if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(ICoreWebView2Controller)) ||
             (controller2_available_ && IsEqualIID(iid, __uuidof(ICoreWebView2Controller2)))) {
    *object = static_cast<ICoreWebView2Controller2*>(this);
    AddRef();
    result = S_OK;
  } else {
    *object = nullptr;
  }
  Runtime::Get().journal().Call("ICoreWebView2Controller::QueryInterface", InterfaceArgsJson(iid), result);
  return result;
}

HRESULT Controller::put_Bounds(RECT bounds) {
  web_view_->window().SetBounds(bounds);
  Runtime::Get().journal().Call("ICoreWebView2Controller::put_Bounds",
                                JsonObjectText()
                                    .Integer("left", bounds.left)
                                    .Integer("top", bounds.top)
                                    .Integer("right", bounds.right)
                                    .Integer("bottom", bounds.bottom)
                                    .Finish(),
                                S_OK);
  return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** web_view) {
  HRESULT result = S_OK;
  if (web_view == nullptr) {
    result = E_POINTER;
  } else {
    *web_view = web_view_.get();
    (*web_view)->AddRef();
  }
  Runtime::Get().journal().Call("ICoreWebView2Controller::get_CoreWebView2", "{}", result);
  return result;
}

HRESULT Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) {
  web_view_->window().SetBackground(RGB(colour.R, colour.G, colour.B));
  Runtime::Get().journal().Call("ICoreWebView2Controller2::put_DefaultBackgroundColor",
                                JsonObjectText()
                                    .Integer("a", colour.A)
                                    .Integer("r", colour.R)
                                    .Integer("g", colour.G)
                                    .Integer("b", colour.B)
                                    .Finish(),
                                S_OK);
  return S_OK;
}

}  // namespace quarvelin::standin
