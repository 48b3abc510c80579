// ComObject<Interface>: IUnknown for a heap-allocated object that implements
// exactly one COM interface. The count starts at 1 and is updated atomically;
// the Release that brings it to 0 destroys the object. QueryInterface answers
// IUnknown and the interface only; anything else gives E_NOINTERFACE and a null
// result.
//
// MakeComObject adopts the first reference into a ComPtr. (It does not use
// ComPtr::Attach: one toolchain's Attach adds a reference of its own.)
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <atomic>
#include <new>
#include <utility>

namespace quarvelin {

template <typename Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, __uuidof(IUnknown)) || IsEqualIID(riid, __uuidof(Interface))) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }

  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG remaining = --count_;
    if (remaining == 0) delete this;
    return remaining;
  }

 protected:
  ComObject() = default;
  // Appended after the interface's slots, so the interface layout is unchanged.
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> count_{1};
};

// A new object whose first reference the returned pointer owns; null when
// memory is exhausted.
template <typename T, typename... Args>
Microsoft::WRL::ComPtr<T> MakeComObject(Args&&... args) {
  Microsoft::WRL::ComPtr<T> object;
  *object.GetAddressOf() = new (std::nothrow) T(std::forward<Args>(args)...);
  return object;
}

}  // namespace quarvelin
