// A stand-in for CNG's six BCrypt functions, linked into a test program in
// place of the system's bcrypt. It records each call and its arguments, hands
// out handles it can account for, and fails the call it is told to fail.
#pragma once

#include <string>
#include <vector>

namespace quarvelin::testing {

enum class CngCall { None, OpenAlgorithmProvider, CreateHash, HashData, FinishHash };

struct FakeCngRecord {
  std::vector<std::string> calls;  // function names, in call order
  int openAlgorithms = 0;          // opened and not yet closed
  int liveHashes = 0;              // created and not yet destroyed
  std::vector<std::string> misuse;  // releases of handles that were never handed out, and the like

  // Arguments, as received.
  std::wstring algorithmId;
  bool implementationWasNull = false;
  unsigned long openFlags = 0;
  bool hashObjectWasNull = false;
  unsigned long hashObjectLength = 0;
  std::vector<unsigned char> key;
  unsigned long createFlags = 0;
  std::string hashedMessage;
  unsigned long hashDataFlags = 0;
  unsigned long finishLength = 0;
  unsigned long finishFlags = 0;
  unsigned long closeFlags = 0;
};

// Clears the record; the given call (if any) will then fail.
void ResetFakeCng(CngCall failing);
const FakeCngRecord& FakeCng();

// The digest the fake produces: bytes 0x00 to 0x1F.
inline constexpr const char* FakeDigestHex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

}  // namespace quarvelin::testing
