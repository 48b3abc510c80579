// Names of the interfaces the journal can name when a caller asks for one.
#pragma once

#include <windows.h>

#include <string>

namespace quarvelin::standin {

// "ICoreWebView2Controller2" and the like; null for an identifier we do not know.
const char* InterfaceName(REFIID iid);

// {"iid":"...","interface":"..."}; the name only when known.
std::string InterfaceArgsJson(REFIID iid);

}  // namespace quarvelin::standin
