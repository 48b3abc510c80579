// UniqueAny<Traits>: the one owner of a handle that a function releases, in
// the manner of WIL's unique handles. Traits names the handle type, its
// "none" value and the function that releases it:
//
//   struct Traits {
//     using Handle = ...;
//     static Handle Invalid() noexcept;
//     static void Close(Handle handle) noexcept;
//   };
//
// Move-only; the handle is released exactly once: when the owner is
// destroyed, reset, or assigned over. Put() hands a creating function the
// address to write a new handle into (after releasing the one held).
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

namespace quarvelin {

template <typename Traits>
class UniqueAny {
 public:
  using Handle = typename Traits::Handle;

  UniqueAny() noexcept = default;
  explicit UniqueAny(Handle handle) noexcept : handle_(handle) {}
  ~UniqueAny() { Reset(); }
  UniqueAny(UniqueAny&& other) noexcept : handle_(other.Release()) {}
  UniqueAny& operator=(UniqueAny&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueAny(const UniqueAny&) = delete;
  UniqueAny& operator=(const UniqueAny&) = delete;

  Handle Get() const noexcept { return handle_; }
  bool Valid() const noexcept { return handle_ != Traits::Invalid(); }
  explicit operator bool() const noexcept { return Valid(); }

  // Releases the handle held and returns where a new one is to be written.
  Handle* Put() noexcept {
    Reset();
    return &handle_;
  }
  // Gives the handle up without releasing it.
  [[nodiscard]] Handle Release() noexcept { return std::exchange(handle_, Traits::Invalid()); }
  void Reset(Handle handle = Traits::Invalid()) noexcept {
    const Handle old = std::exchange(handle_, handle);
    if (old != Traits::Invalid()) Traits::Close(old);
  }

 private:
  Handle handle_ = Traits::Invalid();
};

// Traits for the usual handle: null means none, and Close releases it.
template <typename HandleType, auto CloseFunction>
struct NullHandleTraits {
  using Handle = HandleType;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle handle) noexcept { CloseFunction(handle); }
};

// A kernel object handle for which null means none (events, processes, ...).
using UniqueHandle = UniqueAny<NullHandleTraits<HANDLE, &CloseHandle>>;

// A file handle from CreateFileW, for which INVALID_HANDLE_VALUE means none.
struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) noexcept { CloseHandle(handle); }
};
using UniqueFile = UniqueAny<FileHandleTraits>;

// A module loaded with LoadLibrary*.
using UniqueModule = UniqueAny<NullHandleTraits<HMODULE, &FreeLibrary>>;

// A string the system or the web view allocated with CoTaskMemAlloc.
using UniqueCoTaskMemString = UniqueAny<NullHandleTraits<wchar_t*, &CoTaskMemFree>>;

}  // namespace quarvelin
