// The environment: makes controllers, later, as the scenario says, each with
// a page of the engine the environment was started with.
#pragma once

#include <memory>
#include <utility>

#include "standin/com_refs.h"
#include "standin/page_engine.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::standin {

class Environment final : public CountedObject<ICoreWebView2Environment> {
 public:
  explicit Environment(std::shared_ptr<BrowserEngine> engine) : engine_(std::move(engine)) {}
  const char* LedgerType() const override { return "Environment"; }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;

 private:
  std::shared_ptr<BrowserEngine> engine_;
};

}  // namespace quarvelin::standin
