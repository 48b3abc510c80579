// The real-engine mode (QUARVELIN_STANDIN_ENGINE=chromium): Chromium started
// as the environment's browser process, one page target per controller.
#pragma once

#include <memory>

#include "standin/page_engine.h"

namespace quarvelin::standin {

std::shared_ptr<BrowserEngine> MakeChromiumEngine();

}  // namespace quarvelin::standin
