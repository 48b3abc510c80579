// How tests stand in for system functions the code looks up at run time (the
// README lists the other two seams and what each is for): the code under test reaches
// them through a table of function pointers (Table, a plain struct), found in
// the system's modules by name; ScopedFunctionOverride<Table> puts a test's
// table in place of the system's while it lives.
//
// Not nestable, and not for use while another thread runs the code under test.
#pragma once

#include <windows.h>

#include <atomic>

namespace quarvelin {

// The named function of module with its true signature; null when the module
// or the function is missing.
template <typename Function>
Function LookUpFunction(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  // The platform hands out untyped addresses; Function gives each its true
  // signature.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

template <typename Table>
class ScopedFunctionOverride {
 public:
  explicit ScopedFunctionOverride(const Table& fakes) : fakes_(fakes) { Active().store(&fakes_); }
  ~ScopedFunctionOverride() { Active().store(nullptr); }
  ScopedFunctionOverride(const ScopedFunctionOverride&) = delete;
  ScopedFunctionOverride& operator=(const ScopedFunctionOverride&) = delete;

  // The table a test has put in place, or null.
  static const Table* Current() noexcept { return Active().load(); }

 private:
  static std::atomic<const Table*>& Active() noexcept {
    static std::atomic<const Table*> active{nullptr};
    return active;
  }

  Table fakes_;
};

}  // namespace quarvelin
