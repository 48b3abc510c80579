// Kept in its own file so that no caller sees the pairing of malloc with
// operator delete.
#include "tests/interfaces/deletion_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Ring of the sixteen most recent non-null frees. FreedCount's atomic increment gives concurrent
// deletes distinct slots, and the modulo wraps, so the 17th free overwrites slot 0.
std::atomic<const void*> RecentlyFreed[16];
std::atomic<unsigned> FreedCount{0};

void RememberFreed(const void* block) {
  if (block != nullptr) RecentlyFreed[FreedCount++ % 16] = block;
}
}  // namespace

namespace quarvelin::testing {
bool WasRecentlyFreed(const void* block) {
  for (const auto& freed : RecentlyFreed) {
    if (freed == block) return true;
  }
  return false;
}
void ForgetFreedBlocks() {
  for (auto& freed : RecentlyFreed) freed = nullptr;
}
}  // namespace quarvelin::testing

// Allocates with malloc so the replaced deletes' free pairs with it; a zero-size request becomes 1
// byte so each call returns a distinct non-null pointer.
void* operator new(std::size_t size) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* block) noexcept {
  RememberFreed(block);
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  RememberFreed(block);
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  RememberFreed(block);
  std::free(block);
}
