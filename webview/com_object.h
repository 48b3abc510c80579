// ComObject<Interfaces...>: the one IUnknown implementation of this program,
// its support tool, the stand-in runtime and the tests' fakes. A heap object
// that implements the listed interfaces; the count starts at 1 and is updated
// atomically; the Release that brings it to 0 destroys the object.
//
// QueryInterface answers IUnknown (as the first listed interface, the
// object's identity) and each listed interface; InterfaceChain<I, Bases...>
// in the list implements I and also answers for the interfaces I extends.
// Anything else gives E_NOINTERFACE and a null result. An object that offers
// an interface only sometimes overrides QueryInterface, refuses there, and
// passes the rest on to ComObject::QueryInterface.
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

// In a ComObject's list: implements Interface, and answers QueryInterface for
// each of Bases (interfaces Interface derives from) with the same pointer.
template <typename Interface, typename... Bases>
struct InterfaceChain {};

namespace com_object_detail {

template <typename Entry>
struct Implemented {
  using Type = Entry;
  template <typename Object>
  static void* Find(Object* object, REFIID iid) {
    return IsEqualIID(iid, __uuidof(Entry)) ? static_cast<Entry*>(object) : nullptr;
  }
};

template <typename Interface, typename... Bases>
struct Implemented<InterfaceChain<Interface, Bases...>> {
  using Type = Interface;
  template <typename Object>
  static void* Find(Object* object, REFIID iid) {
    const bool answers = IsEqualIID(iid, __uuidof(Interface)) || (IsEqualIID(iid, __uuidof(Bases)) || ...);
    return answers ? static_cast<Interface*>(object) : nullptr;
  }
};

template <typename First, typename... Rest>
struct FirstOf {
  using Type = First;
};

}  // namespace com_object_detail

template <typename... Interfaces>
class ComObject : public com_object_detail::Implemented<Interfaces>::Type... {
  using Identity =
      typename com_object_detail::Implemented<typename com_object_detail::FirstOf<Interfaces...>::Type>::Type;

 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = FindInterface(iid);
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }

  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG remaining = --count_;
    if (remaining == 0) delete this;
    return remaining;
  }

  // The references held on the object now (tests read it to see who still
  // holds one).
  ULONG ReferenceCount() const noexcept { return count_.load(); }

  // The object's identity: its IUnknown.
  IUnknown* Unknown() noexcept { return static_cast<Identity*>(this); }

 protected:
  ComObject() = default;
  // Appended after the first interface's slots, so its layout is unchanged.
  virtual ~ComObject() = default;

  // The interface pointer QueryInterface answers for iid, or null.
  void* FindInterface(REFIID iid) noexcept {
    if (IsEqualIID(iid, __uuidof(IUnknown))) return Unknown();
    void* found = nullptr;
    (void)(((found = com_object_detail::Implemented<Interfaces>::Find(this, iid)) != nullptr) || ...);
    return found;
  }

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
