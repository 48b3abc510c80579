// The signer's CNG calls, against a fake CNG: the arguments it passes, the
// order of the releases, and what a failing call does to the signer and to the
// request handler.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/compute_signature.h"
#include "host/request_signer.h"
#include "host/signing_secret.h"
#include "tests/signing/debug_output_probe.h"
#include "tests/signing/fake_cng.h"
#include "webview/handler_object.h"
#include "webview/recording_request.h"

namespace quarvelin {
namespace {

using testing::CngCall;
using testing::FakeCng;
using Calls = std::vector<std::string>;

// Runs ComputeSignature with timestamp 0 against the fake CNG; FakeDigestHex is the fake's fixed
// digest written as hex.
TEST(CngCalls, SignsWithTheArgumentsCngNeedsAndReleasesHashBeforeProvider) {
  testing::ResetFakeCng(CngCall::None);
  EXPECT_EQ(ComputeSignature(ClientTag, 0), testing::FakeDigestHex);

  const auto& cng = FakeCng();
  // The hash is destroyed before its algorithm provider is closed, the reverse of the order they
  // were opened in.
  EXPECT_EQ(cng.calls, (Calls{"BCryptOpenAlgorithmProvider", "BCryptCreateHash", "BCryptHashData", "BCryptFinishHash",
                              "BCryptDestroyHash", "BCryptCloseAlgorithmProvider"}));
  EXPECT_EQ(cng.algorithmId, L"SHA256");
  // A null implementation name asks CNG for its default provider.
  EXPECT_TRUE(cng.implementationWasNull);
  EXPECT_EQ(cng.openFlags, 8u);  // BCRYPT_ALG_HANDLE_HMAC_FLAG
  // A null hash-object buffer with length 0 lets CNG allocate and free the hash object itself.
  EXPECT_TRUE(cng.hashObjectWasNull);
  EXPECT_EQ(cng.hashObjectLength, 0u);
  ASSERT_EQ(cng.key.size(), 64u);
  for (size_t i = 0; i < cng.key.size(); ++i) {
    // Each key byte must equal the matching scrambled byte XORed with 0x5A, so the signer
    // unscrambles the secret before handing it to CNG.
    EXPECT_EQ(cng.key[i], ScrambledSigningSecret[i] ^ 0x5A) << "key byte " << i;
  }
  EXPECT_EQ(cng.createFlags, 0u);
  // The hashed message is the client tag, a colon and the timestamp, so timestamp 0 gives
  // "desktop-app:0".
  EXPECT_EQ(cng.hashedMessage, "desktop-app:0");
  EXPECT_EQ(cng.hashDataFlags, 0u);
  // 32 bytes is the length of a SHA-256 digest.
  EXPECT_EQ(cng.finishLength, 32u);
  EXPECT_EQ(cng.finishFlags, 0u);
  EXPECT_EQ(cng.closeFlags, 0u);
  // Zero open providers and zero live hashes mean every handle opened was released.
  EXPECT_EQ(cng.openAlgorithms, 0);
  EXPECT_EQ(cng.liveHashes, 0);
  EXPECT_TRUE(cng.misuse.empty());
}

// Which CNG call the fake makes fail, the message ComputeSignature must throw, and the calls
// expected before giving up.
struct FailureCase {
  CngCall failing;
  const char* message;
  Calls calls;  // every call made, releases included
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.message; }

class CngFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Each case stops at the failing call and releases only what was opened; a failing
// BCryptCreateHash leaves no hash, so only the provider is closed.
TEST_P(CngFailureTest, ComputeSignatureThrowsTheCallsMessageAfterClosingEveryHandle) {
  testing::ResetFakeCng(GetParam().failing);
  try {
    // The timestamp plays no part here, since the failure comes before any output is produced.
    ComputeSignature(ClientTag, 1'700'000'000);
    ADD_FAILURE() << "no error raised";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
  const auto& cng = FakeCng();
  EXPECT_EQ(cng.calls, GetParam().calls);
  EXPECT_EQ(cng.openAlgorithms, 0);
  EXPECT_EQ(cng.liveHashes, 0);
  EXPECT_TRUE(cng.misuse.empty());
}

TEST_P(CngFailureTest, TheRequestGoesOnUnsignedWithOneDebuggerLine) {
  const RecordingRequestObjects request = MakeRecordingRequest();
  // Reference counts taken before the call let the test check afterwards that the handler released
  // every reference it took, even on failure.
  const ULONG requestReferences = request.Request->ReferenceCount();
  const ULONG headersReferences = request.Headers->ReferenceCount();
  testing::DebugOutputProbe debugOutput;
  testing::ResetFakeCng(GetParam().failing);

  // Wraps OnWebResourceRequested in the COM handler object the shell registers with the web view.
  const auto handler = WebResourceRequestedHandler::Create(&OnWebResourceRequested);
  ASSERT_TRUE(handler);
  EXPECT_EQ(handler->Invoke(nullptr, request.Args.Get()), S_OK);

  // A failed signature sets no header at all, and the request goes on with exactly one debug line
  // carrying the thrown message.
  EXPECT_TRUE(request.Headers->Set.empty());
  EXPECT_EQ(debugOutput.Texts(),
            std::vector<std::string>{std::string("Quarvelin: request sent unsigned: ") + GetParam().message + "\n"});
  EXPECT_EQ(FakeCng().openAlgorithms, 0);
  EXPECT_EQ(FakeCng().liveHashes, 0);
  EXPECT_EQ(request.Request->ReferenceCount(), requestReferences);
  EXPECT_EQ(request.Headers->ReferenceCount(), headersReferences);
}

INSTANTIATE_TEST_SUITE_P(
    EachCall, CngFailureTest,
    ::testing::Values(
        FailureCase{CngCall::OpenAlgorithmProvider, "BCryptOpenAlgorithmProvider failed",
                    {"BCryptOpenAlgorithmProvider"}},
        FailureCase{CngCall::CreateHash, "BCryptCreateHash failed",
                    {"BCryptOpenAlgorithmProvider", "BCryptCreateHash", "BCryptCloseAlgorithmProvider"}},
        FailureCase{CngCall::HashData, "BCryptHashData failed",
                    {"BCryptOpenAlgorithmProvider", "BCryptCreateHash", "BCryptHashData", "BCryptDestroyHash",
                     "BCryptCloseAlgorithmProvider"}},
        FailureCase{CngCall::FinishHash, "BCryptFinishHash failed",
                    {"BCryptOpenAlgorithmProvider", "BCryptCreateHash", "BCryptHashData", "BCryptFinishHash",
                     "BCryptDestroyHash", "BCryptCloseAlgorithmProvider"}}));

TEST(CngCalls, ASignedRequestWritesNothingToTheDebuggerOutput) {
  const RecordingRequestObjects request = MakeRecordingRequest();
  testing::DebugOutputProbe debugOutput;
  testing::ResetFakeCng(CngCall::None);
  EXPECT_EQ(OnWebResourceRequested(nullptr, request.Args.Get()), S_OK);
  // A successful signature sets three headers and writes nothing to the debugger output.
  EXPECT_EQ(request.Headers->Set.size(), 3u);
  EXPECT_TRUE(debugOutput.Texts().empty());
}

}  // namespace
}  // namespace quarvelin
