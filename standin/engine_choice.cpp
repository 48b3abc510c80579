// Which engine runs behind the COM objects: QUARVELIN_STANDIN_ENGINE=chromium
// for the real one, the scripted one otherwise. Read when an environment is
// created, like every other stand-in setting.
#include <windows.h>

#include <cwchar>

#include "standin/chromium_engine.h"
#include "standin/page_engine.h"
#include "standin/scripted_engine.h"

namespace quarvelin::standin {

std::shared_ptr<BrowserEngine> MakeBrowserEngine() {
  wchar_t name[32] = {};
  const DWORD length = GetEnvironmentVariableW(L"QUARVELIN_STANDIN_ENGINE", name, 32);
  if (length > 0 && length < 32 && _wcsicmp(name, L"chromium") == 0) return MakeChromiumEngine();
  return MakeScriptedEngine();
}

}  // namespace quarvelin::standin
