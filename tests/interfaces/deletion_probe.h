// Destruction probe: this test program replaces the global operator delete so
// that it remembers the last blocks it freed; a test can then tell whether an
// object's storage has been released.
#pragma once

namespace quarvelin::testing {

// True if the block is among the last sixteen that operator delete freed.
bool WasRecentlyFreed(const void* block);
// Clears the memory of freed blocks (an address may be reused).
void ForgetFreedBlocks();

}  // namespace quarvelin::testing
