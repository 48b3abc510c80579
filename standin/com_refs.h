// Reference counting for the stand-in's objects and for the handlers it holds,
// with every reference visible to the ledger.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <cstddef>
#include <utility>

#include "standin/ledger.h"

namespace quarvelin::standin {

Ledger& RuntimeLedger();

// Base of every object handed to the shell. The count starts at 0: whoever
// creates one wraps it in an InternalRef at once, and hands it out with AddRef.
template <typename Primary>
class CountedObject : public Primary, public TrackedObject {
 public:
  CountedObject(const CountedObject&) = delete;
  CountedObject& operator=(const CountedObject&) = delete;

  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const long remaining = --count_;
    if (remaining == 0) delete this;
    return static_cast<ULONG>(remaining);
  }

  void AddInternalReference() {
    ++internal_;
    ++count_;
  }
  void ReleaseInternalReference() {
    --internal_;
    Release();
  }
  long ExternalReferences() const override { return count_.load() - internal_.load(); }

 protected:
  CountedObject() { RuntimeLedger().Add(this); }
  ~CountedObject() override { RuntimeLedger().Remove(this); }

 private:
  std::atomic<long> count_{0};
  std::atomic<long> internal_{0};
};

// The stand-in's own reference to one of its objects; not counted as held by
// others in the ledger. Copyable, so deliveries can carry it.
template <typename T>
class InternalRef {
 public:
  InternalRef() = default;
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

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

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

  Interface* get() const { return handler_; }
  explicit operator bool() const { return handler_ != nullptr; }

 private:
  Interface* handler_ = nullptr;
  std::size_t entry_ = 0;
};

}  // namespace quarvelin::standin
