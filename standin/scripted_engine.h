// The scripted engine, the stand-in's default: navigations take the
// scenario's time and outcome, requests and page messages are the scenario's,
// and the window shows the address of what would be loaded.
#pragma once

#include <memory>

#include "standin/page_engine.h"

namespace quarvelin::standin {

std::shared_ptr<BrowserEngine> MakeScriptedEngine();

}  // namespace quarvelin::standin
