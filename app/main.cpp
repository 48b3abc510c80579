// Quarvelin.exe: the process entry. Everything after start-up runs on this
// thread from the message loop: window messages and every web view callback
// alike.
#include <windows.h>

#include "app/run_shell.h"
#include "app/show_state.h"

namespace {

int StartupShowState() {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  GetStartupInfoW(&startup);
  return quarvelin::ShowStateFromStartupInfo(startup);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return quarvelin::RunShell(instance, StartupShowState());
}
