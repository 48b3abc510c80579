// Replaces, for one scope, what this test program's calls to an imported
// system function reach: the program's own import slot for it is pointed at
// the replacement and put back afterwards. Code linked into the program (the
// shell's libraries) calls through that slot; the system's own DLLs do not.
#pragma once

#include <windows.h>

#include <cstring>

namespace quarvelin::testing {

class ScopedImportPatch {
 public:
  // dll: "user32.dll"; function: its exported name. Patched() tells whether
  // the program imports it at all.
  ScopedImportPatch(const char* dll, const char* function, void* replacement)
      : slot_(FindSlot(dll, function)) {
    if (slot_ == nullptr) return;
    original_ = *slot_;
    Write(replacement);
  }
  ~ScopedImportPatch() {
    if (slot_ != nullptr) Write(original_);
  }
  ScopedImportPatch(const ScopedImportPatch&) = delete;
  ScopedImportPatch& operator=(const ScopedImportPatch&) = delete;

  bool Patched() const { return slot_ != nullptr; }
  // The function the slot held before: the system's.
  template <typename Function>
  Function Original() const {
    return reinterpret_cast<Function>(original_);
  }

 private:
  static void** FindSlot(const char* dll, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name != 0;
         ++entry) {
      if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
      const DWORD namesAt = entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk;
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + namesAt);
      auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
      for (; names->u1.AddressOfData != 0; ++names, ++slots) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
          return reinterpret_cast<void**>(&slots->u1.Function);
        }
      }
    }
    return nullptr;
  }

  void Write(void* value) {
    DWORD previous = 0;
    VirtualProtect(slot_, sizeof(*slot_), PAGE_READWRITE, &previous);
    *slot_ = value;
    VirtualProtect(slot_, sizeof(*slot_), previous, &previous);
  }

  void** slot_;
  void* original_ = nullptr;
};

}  // namespace quarvelin::testing
