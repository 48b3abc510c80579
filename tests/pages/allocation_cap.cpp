/*
 * Replaces the global allocation and deallocation operators so a test can make any request above a
 * chosen size throw std::bad_alloc. An AllocationCap constructor sets the shared limit, and its
 * destructor puts back the largest size_t, so the cap holds only while a guard lives. Guards do
 * not nest: the first one destroyed lifts the cap entirely.
 */
#include "allocation_cap.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace quarvelin::testing_support {

namespace {
// Starts at the largest size_t, so no request is refused before a guard exists. It is atomic so
// that an allocation on any thread reads the current cap.
std::atomic<std::size_t> LargestAllowed{std::numeric_limits<std::size_t>::max()};
}  // namespace

AllocationCap::AllocationCap(std::size_t largestAllowed) { LargestAllowed = largestAllowed; }
AllocationCap::~AllocationCap() { LargestAllowed = std::numeric_limits<std::size_t>::max(); }

}  // namespace quarvelin::testing_support

void* operator new(std::size_t size) {
  // The limit is checked before malloc is called, so a capped request fails at once and the heap
  // is never touched.
  if (size > quarvelin::testing_support::LargestAllowed.load()) throw std::bad_alloc();
  // A zero-byte request still asks malloc for one byte, so new never hands back a null pointer for
  // size zero.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
