/*
 * Defines the six BCrypt entry points with C linkage, so the signing code's calls land here, and
 * keeps one process-wide FakeState that they all update. Each function appends its name to the
 * record and stores its arguments. It also checks the handle it is given against the token
 * addresses handed out, and adds to misuse when the handle or the open/live counts are wrong.
 * ResetFakeCng has to run before each scenario, because the record and the chosen failing call
 * persist across tests in the same program.
 */
#include "tests/signing/fake_cng.h"

#include <windows.h>
#include <bcrypt.h>

namespace quarvelin::testing {

namespace {

// Handles are the addresses of the two token ints, so a handle is recognised by pointer equality
// and its target is never read.
struct FakeState {
  CngCall failing = CngCall::None;
  FakeCngRecord record;
  int algorithmToken = 0;  // the handles point here
  int hashToken = 0;
};

FakeState& State() {
  static FakeState state;
  return state;
}

// Returned only for the call chosen by ResetFakeCng; every other call reports 0, success.
constexpr NTSTATUS Unsuccessful = static_cast<NTSTATUS>(0xC0000001);

NTSTATUS Outcome(CngCall call) { return State().failing == call ? Unsuccessful : 0; }

}  // namespace

// The tokens are left untouched, since only their addresses matter.
void ResetFakeCng(CngCall failing) {
  State().failing = failing;
  State().record = FakeCngRecord{};
}

const FakeCngRecord& FakeCng() { return State().record; }

}  // namespace quarvelin::testing

using quarvelin::testing::CngCall;

extern "C" {

NTSTATUS WINAPI BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* phAlgorithm, LPCWSTR pszAlgId,
                                            LPCWSTR pszImplementation, ULONG dwFlags) {
  auto& state = quarvelin::testing::State();
  auto& record = state.record;
  record.calls.push_back("BCryptOpenAlgorithmProvider");
  record.algorithmId = pszAlgId != nullptr ? pszAlgId : L"(null)";
  record.implementationWasNull = pszImplementation == nullptr;
  record.openFlags = dwFlags;
  const NTSTATUS status = quarvelin::testing::Outcome(CngCall::OpenAlgorithmProvider);
  // On failure the caller's handle is not written and the open count stays at zero, so a later
  // close of it is recorded as misuse.
  if (status == 0) {
    *phAlgorithm = &state.algorithmToken;
    ++record.openAlgorithms;
  }
  return status;
}

NTSTATUS WINAPI BCryptCreateHash(BCRYPT_ALG_HANDLE hAlgorithm, BCRYPT_HASH_HANDLE* phHash, PUCHAR pbHashObject,
                                 ULONG cbHashObject, PUCHAR pbSecret, ULONG cbSecret, ULONG dwFlags) {
  auto& state = quarvelin::testing::State();
  auto& record = state.record;
  record.calls.push_back("BCryptCreateHash");
  // Exactly one provider must be open; a second open without a close makes the count 2, which is
  // also recorded.
  if (hAlgorithm != &state.algorithmToken || record.openAlgorithms != 1) record.misuse.push_back("hash on a bad provider");
  record.hashObjectWasNull = pbHashObject == nullptr;
  record.hashObjectLength = cbHashObject;
  // Copies cbSecret bytes from pbSecret so a test can compare the key the signer passed.
  record.key.assign(pbSecret, pbSecret + cbSecret);
  record.createFlags = dwFlags;
  const NTSTATUS status = quarvelin::testing::Outcome(CngCall::CreateHash);
  if (status == 0) {
    *phHash = &state.hashToken;
    ++record.liveHashes;
  }
  return status;
}

NTSTATUS WINAPI BCryptHashData(BCRYPT_HASH_HANDLE hHash, PUCHAR pbInput, ULONG cbInput, ULONG dwFlags) {
  auto& state = quarvelin::testing::State();
  auto& record = state.record;
  record.calls.push_back("BCryptHashData");
  if (hHash != &state.hashToken || record.liveHashes != 1) record.misuse.push_back("data for a bad hash");
  // Appends rather than replaces, so a message fed in several calls is recorded joined, in order.
  record.hashedMessage.append(reinterpret_cast<const char*>(pbInput), cbInput);
  record.hashDataFlags = dwFlags;
  return quarvelin::testing::Outcome(CngCall::HashData);
}

NTSTATUS WINAPI BCryptFinishHash(BCRYPT_HASH_HANDLE hHash, PUCHAR pbOutput, ULONG cbOutput, ULONG dwFlags) {
  auto& state = quarvelin::testing::State();
  auto& record = state.record;
  record.calls.push_back("BCryptFinishHash");
  if (hHash != &state.hashToken || record.liveHashes != 1) record.misuse.push_back("finish of a bad hash");
  record.finishLength = cbOutput;
  record.finishFlags = dwFlags;
  const NTSTATUS status = quarvelin::testing::Outcome(CngCall::FinishHash);
  if (status == 0) {
    // Output byte i is set to i, so a 32-byte finish yields the digest that FakeDigestHex spells
    // out.
    for (ULONG i = 0; i < cbOutput; ++i) pbOutput[i] = static_cast<UCHAR>(i);
  }
  return status;
}

// Destroy and close always return 0, because CngCall has no value that makes them fail.
NTSTATUS WINAPI BCryptDestroyHash(BCRYPT_HASH_HANDLE hHash) {
  auto& state = quarvelin::testing::State();
  auto& record = state.record;
  record.calls.push_back("BCryptDestroyHash");
  if (hHash != &state.hashToken || record.liveHashes != 1) {
    record.misuse.push_back("destroy of a hash that is not live");
  } else {
    --record.liveHashes;
  }
  return 0;
}

NTSTATUS WINAPI BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE hAlgorithm, ULONG dwFlags) {
  auto& state = quarvelin::testing::State();
  auto& record = state.record;
  record.calls.push_back("BCryptCloseAlgorithmProvider");
  record.closeFlags = dwFlags;
  if (hAlgorithm != &state.algorithmToken || record.openAlgorithms != 1) {
    record.misuse.push_back("close of a provider that is not open");
  } else {
    --record.openAlgorithms;
  }
  // Checked after the close is counted, so destroying the hash before closing the provider is the
  // only order that leaves misuse empty.
  if (record.liveHashes != 0) record.misuse.push_back("provider closed before its hash was destroyed");
  return 0;
}

}  // extern "C"
