// Which engine runs behind the COM objects: QUARVELIN_STANDIN_ENGINE=chromium
// for the real one, the scripted one otherwise. Read when an environment is
// created, like every other stand-in setting.
#include <windows.h>

#include <cwchar>

#include "standin/page_engine.h"
#include "standin/runtime.h"
#include "standin/scripted_engine.h"
#ifndef QUARVELIN_STANDIN_WITHOUT_CHROMIUM
#include "standin/chromium_engine.h"
#endif

namespace quarvelin::standin {

namespace {

#ifdef QUARVELIN_STANDIN_WITHOUT_CHROMIUM
// Asked for, but built without: the environment fails, as with no browser.
class MissingEngine final : public BrowserEngine {
 public:
  HRESULT Start() override {
    Runtime::Get().Report("this stand-in was built without its Chromium engine");
    return E_NOTIMPL;
  }
  HRESULT CreatePage(WebViewWindow&, PageEvents&, std::unique_ptr<PageEngine>&) override { return E_NOTIMPL; }
};

std::shared_ptr<BrowserEngine> MakeChromiumEngine() { return std::make_shared<MissingEngine>(); }
#endif

}  // namespace

std::shared_ptr<BrowserEngine> MakeBrowserEngine() {
  wchar_t name[32] = {};
  const DWORD length = GetEnvironmentVariableW(L"QUARVELIN_STANDIN_ENGINE", name, 32);
  if (length > 0 && length < 32 && _wcsicmp(name, L"chromium") == 0) return MakeChromiumEngine();
  return MakeScriptedEngine();
}

}  // namespace quarvelin::standin
