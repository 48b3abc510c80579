#include "standin/controller.h"

#include "standin/interface_names.h"
#include "standin/journal.h"
#include "standin/runtime.h"

namespace quarvelin::standin {

HRESULT Controller::QueryInterface(REFIID iid, void** object) {
  HRESULT result = E_NOINTERFACE;
  if (object != nullptr && !controller2Available_ && IsEqualIID(iid, __uuidof(ICoreWebView2Controller2))) {
    *object = nullptr;
  } else {
    result = CountedObject::QueryInterface(iid, object);
  }
  Runtime::Get().Journal().Call("ICoreWebView2Controller::QueryInterface", InterfaceArgsJson(iid), result);
  return result;
}

HRESULT Controller::put_Bounds(RECT bounds) {
  webView_->SetBounds(bounds);
  Runtime::Get().Journal().Call("ICoreWebView2Controller::put_Bounds",
                                JsonObjectText()
                                    .Integer("left", bounds.left)
                                    .Integer("top", bounds.top)
                                    .Integer("right", bounds.right)
                                    .Integer("bottom", bounds.bottom)
                                    .Finish(),
                                S_OK);
  return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** webView) {
  HRESULT result = S_OK;
  if (webView == nullptr) {
    result = E_POINTER;
  } else {
    *webView = webView_.Get();
    (*webView)->AddRef();
  }
  Runtime::Get().Journal().Call("ICoreWebView2Controller::get_CoreWebView2", "{}", result);
  return result;
}

HRESULT Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) {
  webView_->SetBackground(colour);
  Runtime::Get().Journal().Call("ICoreWebView2Controller2::put_DefaultBackgroundColor",
                                JsonObjectText()
                                    .Integer("a", colour.A)
                                    .Integer("r", colour.R)
                                    .Integer("g", colour.G)
                                    .Integer("b", colour.B)
                                    .Finish(),
                                S_OK);
  return S_OK;
}

// The runtime's own window takes the keyboard focus, so the keys typed next go
// to the page, whichever engine shows it.
HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  const bool focused = webView_->TakeFocus();
  Runtime::Get().Journal().Call("ICoreWebView2Controller::MoveFocus",
                                JsonObjectText().Integer("reason", reason).Bool("focused", focused).Finish(), S_OK);
  return S_OK;
}

// Nothing of the stand-in's sits outside the parent window (no menus or
// input-method windows of its own), so the move is only recorded.
HRESULT Controller::NotifyParentWindowPositionChanged() {
  Runtime::Get().Journal().Call("ICoreWebView2Controller::NotifyParentWindowPositionChanged", "{}", S_OK);
  return S_OK;
}

// Keys are typed into the web view's window; the web view raises them with
// this controller as the sender.
HRESULT Controller::add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                              EventRegistrationToken* token) {
  return webView_->AddAcceleratorKeyHandler(this, handler, token);
}

}  // namespace quarvelin::standin
