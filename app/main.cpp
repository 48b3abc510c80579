// Quarvelin.exe: the process entry. Everything after start-up runs on this
// thread from the message loop: window messages and every web view callback
// alike.
#include <windows.h>

#include "app/run_shell.h"
#include "app/show_state.h"
#include "app/single_instance.h"
#include "app/update_hand_off.h"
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
  // Before anything is shown or the web view runtime is reached: a second
  // start only brings the running window forward.
  const quarvelin::SingleInstance single = quarvelin::SingleInstance::Claim();
  if (!single.First()) return quarvelin::HandOverToRunningInstance();
  // An update an earlier run handed over: finish an install that was cut
  // short, or clear what a finished one left.
  if (quarvelin::SettleEarlierUpdate()) return 0;
  const int result = quarvelin::RunShell(instance, StartupShowState());
  // The game has ended: only now may an update replace its files.
  if (result == 0) quarvelin::HandStagedUpdateToInstaller();
  return result;
}
