// SingleThreadedApartment: puts the calling thread into a single-threaded COM
// apartment for the object's lifetime. The web view runtime must be created
// and driven from such a thread: its objects belong to the thread's apartment
// and deliver every callback through that thread's message loop.
//
// Leave the apartment only after every web view reference has been released:
// declare the apartment before anything that holds one, or release them
// explicitly before it goes.
#pragma once

#include <windows.h>

namespace quarvelin {

class SingleThreadedApartment {
 public:
  SingleThreadedApartment();
  ~SingleThreadedApartment();
  SingleThreadedApartment(const SingleThreadedApartment&) = delete;
  SingleThreadedApartment& operator=(const SingleThreadedApartment&) = delete;

  // S_OK when this object entered the apartment, S_FALSE when the thread was
  // already in one (both are left again on destruction), or the failure:
  // RPC_E_CHANGED_MODE when the thread is in a multithreaded apartment.
  HRESULT Result() const { return result_; }
  bool Entered() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

}  // namespace quarvelin
