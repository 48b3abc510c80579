// Quarvelin.exe: the process entry. Everything after start-up runs on this
// thread from the message loop: window messages and every web view callback
// alike.
#include <windows.h>

#include "app/run_shell.h"
#include "app/show_state.h"
#include "crash/crash_handler.h"
#include "version_info.h"

namespace {

int StartupShowState() {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  GetStartupInfoW(&startup);
  return quarvelin::ShowStateFromStartupInfo(startup);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Before anything else: a crash anywhere after this leaves a dump.
  quarvelin::InstallCrashHandler(quarvelin::ProductVersion);
  return quarvelin::RunShell(instance, StartupShowState());
}
