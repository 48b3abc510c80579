// Makes every allocation above a size fail, as when memory is exhausted, for
// as long as a guard lives. The program that uses it links allocation_cap.cpp,
// which replaces the global operator new.
#pragma once

#include <cstddef>

namespace quarvelin::testing_support {

class AllocationCap {
 public:
  explicit AllocationCap(std::size_t largestAllowed);
  ~AllocationCap();
  AllocationCap(const AllocationCap&) = delete;
  AllocationCap& operator=(const AllocationCap&) = delete;
};

}  // namespace quarvelin::testing_support
