// The thread check a real web view runtime makes when an environment is
// created: its objects live in the creating thread's apartment and deliver
// every completion and event through that thread's message loop, so only a
// single-threaded apartment will do.
#pragma once

#include <windows.h>

namespace quarvelin::standin {

struct ApartmentCheck {
  HRESULT Result = S_OK;  // S_OK, CO_E_NOTINITIALIZED or RPC_E_CHANGED_MODE
  const char* Apartment = "";  // for the journal: "sta", "mta" or "none"
};

// The calling thread's apartment. A thread that never initialised COM counts
// as having none even when the process has a multithreaded apartment it would
// implicitly share.
ApartmentCheck CheckCallingApartment();

}  // namespace quarvelin::standin
