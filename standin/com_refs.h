// The stand-in's references to its own objects and to the handlers it holds,
// with every reference visible to the ledger.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <cstddef>
#include <utility>

#include "standin/ledger.h"
#include "webview/com_object.h"

namespace quarvelin::standin {

Ledger& RuntimeLedger();

// Base of every object handed to the shell: the program's one IUnknown
// (ComObject), registered in the ledger for its whole life, with the
// references the stand-in holds itself counted apart from those of others.
// The first reference belongs to the stand-in: create objects with
// MakeInternal, which wraps it in an InternalRef.
template <typename... Interfaces>
class CountedObject : public ComObject<Interfaces...>, public TrackedObject {
 public:
  void AddInternalReference() {
    ++internal_;
    this->AddRef();
  }
  void ReleaseInternalReference() {
    --internal_;
    this->Release();
  }
  long ExternalReferences() const override {
    return static_cast<long>(this->ReferenceCount()) - internal_.load();
  }

 protected:
  CountedObject() { RuntimeLedger().Add(this); }
  ~CountedObject() override { RuntimeLedger().Remove(this); }

 private:
  std::atomic<long> internal_{1};
};

// The stand-in's own reference to one of its objects; not counted as held by
// others in the ledger. Copyable, so deliveries can carry it.
template <typename T>
class InternalRef {
 public:
  InternalRef() = default;
  // A further reference to an object the stand-in already holds.
  explicit InternalRef(T* object) : object_(object) {
    if (object_ != nullptr) object_->AddInternalReference();
  }
  InternalRef(const InternalRef& other) : InternalRef(other.object_) {}
  InternalRef(InternalRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  InternalRef& operator=(InternalRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~InternalRef() {
    if (object_ != nullptr) object_->ReleaseInternalReference();
  }

  // Takes over the first reference of a new object.
  static InternalRef Adopt(T* created) {
    InternalRef adopted;
    adopted.object_ = created;
    return adopted;
  }

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// A new object, held by the stand-in.
template <typename T, typename... Args>
InternalRef<T> MakeInternal(Args&&... args) {
  return InternalRef<T>::Adopt(new T(std::forward<Args>(args)...));
}

// The stand-in's reference to a handler the shell gave it, recorded in the
// ledger under one entry however often it is copied.
template <typename Interface>
class HeldHandler {
 public:
  HeldHandler() = default;
  HeldHandler(Interface* handler, const char* type, bool completion) : handler_(handler) {
    if (handler_ != nullptr) entry_ = RuntimeLedger().AddHandler(handler_, type, completion, handler_->AddRef());
  }
  HeldHandler(const HeldHandler& other) : handler_(other.handler_), entry_(other.entry_) {
    if (handler_ != nullptr) RuntimeLedger().HandlerAddRef(entry_, handler_->AddRef());
  }
  HeldHandler(HeldHandler&& other) noexcept
      : handler_(std::exchange(other.handler_, nullptr)), entry_(other.entry_) {}
  HeldHandler& operator=(HeldHandler other) noexcept {
    std::swap(handler_, other.handler_);
    std::swap(entry_, other.entry_);
    return *this;
  }
  ~HeldHandler() { Reset(); }

  void Reset() {
    if (handler_ == nullptr) return;
    Interface* handler = std::exchange(handler_, nullptr);
    RuntimeLedger().HandlerRelease(entry_, handler->Release());
  }

  Interface* Get() const { return handler_; }
  explicit operator bool() const { return handler_ != nullptr; }

 private:
  Interface* handler_ = nullptr;
  std::size_t entry_ = 0;
};

}  // namespace quarvelin::standin
