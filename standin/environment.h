// The environment: makes controllers, later, as the scenario says.
#pragma once

#include "standin/com_refs.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::standin {

class Environment final : public CountedObject<ICoreWebView2Environment> {
 public:
  const char* LedgerType() const override { return "Environment"; }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
};

}  // namespace quarvelin::standin
