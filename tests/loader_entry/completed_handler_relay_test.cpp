// The relay on its own: what the caller's handler receives for each completion.
#include <gtest/gtest.h>

#include "loader/completed_handler_relay.h"
#include "loader/debug_output.h"
#include "tests/loader_entry/loader_entry_support.h"
#include "tests/loader_telemetry/fake_event_tracing.h"

namespace quarvelin {
namespace {

using Microsoft::WRL::ComPtr;
using testing::RecordingCompletedHandler;

// The code the retry is expected to fail with, because the folder it searches holds no runtime.
constexpr HRESULT FileNotFound = static_cast<HRESULT>(0x80070002);

// An environment object as a runtime would hand it over.
class StubEnvironment final : public ComObject<ICoreWebView2Environment> {
 public:
  // Returns E_NOTIMPL because these tests only pass the object on and watch its reference count.
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*) override {
    return E_NOTIMPL;
  }
};

class CompletedHandlerRelayTest : public ::testing::Test {
 protected:
  // The folder is set before Create, so the relay is built from settings that point any retry at
  // an empty location.
  CompletedHandlerRelayTest() {
    // A retry would look in a folder that holds no runtime.
    settings_.BrowserExecutableFolder = (temporary_.Path() / L"no-runtime").wstring();
    relay_ = CompletedHandlerRelay::Create(settings_, handler_.Get());
  }

  // Members are constructed in this order and destroyed in reverse. tracing_ and output_ therefore
  // exist before any Invoke and catch what a retry reports, and relay_ is released before
  // handler_.
  testing::ScopedTemporaryFolder temporary_;
  testing::FakeEventTracing tracing_;
  ScopedDebugOutputCapture output_;
  LoaderSettings settings_;
  ComPtr<RecordingCompletedHandler> handler_ = RecordingCompletedHandler::Create();
  ComPtr<CompletedHandlerRelay> relay_;
};

TEST_F(CompletedHandlerRelayTest, StartsWithOneRetryAndHoldsTheCallersHandler) {
  ASSERT_NE(relay_, nullptr);
  EXPECT_EQ(relay_->RetriesLeft(), 1);
  // The count is 2: one reference from this test's ComPtr and one held by the relay. It falls to 1
  // after Reset, which shows the relay drops its reference when it is destroyed.
  EXPECT_EQ(handler_->ReferenceCount(), 2u);
  relay_.Reset();
  EXPECT_EQ(handler_->ReferenceCount(), 1u);
}

TEST_F(CompletedHandlerRelayTest, AnswersOnlyForItsHandlerInterface) {
  ComPtr<IUnknown> unknown;
  // The relay answers S_OK for IUnknown. A refused interface must leave the out pointer null,
  // which the check after this call confirms.
  EXPECT_EQ(relay_->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(unknown.GetAddressOf())), S_OK);
  ComPtr<ICoreWebView2Environment> other;
  EXPECT_EQ(relay_->QueryInterface(__uuidof(ICoreWebView2Environment), reinterpret_cast<void**>(other.GetAddressOf())),
            E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
}

TEST_F(CompletedHandlerRelayTest, PassesTheEnvironmentOnAndReleasesItsOwnReference) {
  const auto environment = MakeComObject<StubEnvironment>();
  EXPECT_EQ(relay_->Invoke(S_OK, environment.Get()), S_OK);
  ASSERT_EQ(handler_->Completions().size(), 1u);
  EXPECT_EQ(handler_->Completions()[0].ErrorCode, S_OK);
  EXPECT_EQ(handler_->Completions()[0].Environment.Get(), environment.Get());
  // The count is 2: this test's reference and the one stored in the recorded Completion. The relay
  // keeps none of its own.
  EXPECT_EQ(environment->ReferenceCount(), 2u) << "only the recording handler's reference remains";
}

TEST_F(CompletedHandlerRelayTest, ASuccessWithoutAnObjectPassesTheCodeOn) {
  // S_FALSE counts as success, so no retry is spent. The code reaches the caller unchanged,
  // together with the null object.
  EXPECT_EQ(relay_->Invoke(S_FALSE, nullptr), S_OK);
  ASSERT_EQ(handler_->Completions().size(), 1u);
  EXPECT_EQ(handler_->Completions()[0].ErrorCode, S_FALSE);
  EXPECT_EQ(handler_->Completions()[0].Environment, nullptr);
}

TEST_F(CompletedHandlerRelayTest, ARetryThatFailsAtOnceCompletesWithItsFailure) {
  // The first failure spends the only retry. The relay searches the empty folder again, which
  // fails at once, so the caller receives FileNotFound rather than E_ABORT. That failed attempt
  // produces one Register event and one debug-output line.
  EXPECT_EQ(relay_->Invoke(E_ABORT, nullptr), S_OK);
  EXPECT_EQ(relay_->RetriesLeft(), 0);
  ASSERT_EQ(handler_->Completions().size(), 1u);
  EXPECT_EQ(handler_->Completions()[0].ErrorCode, FileNotFound);
  EXPECT_EQ(handler_->Completions()[0].Environment, nullptr);
  EXPECT_EQ(tracing_.CountOf("Register"), 1u) << "the failed retry is reported once";
  EXPECT_EQ(output_.Lines().size(), 1u);
}

TEST_F(CompletedHandlerRelayTest, AfterTheRetryAFailureGoesToTheCaller) {
  // The return value is not checked; this call only spends the retry.
  relay_->Invoke(E_ABORT, nullptr);
  EXPECT_EQ(relay_->Invoke(E_ACCESSDENIED, nullptr), S_OK);
  ASSERT_EQ(handler_->Completions().size(), 2u);
  EXPECT_EQ(handler_->Completions()[1].ErrorCode, E_ACCESSDENIED);
  EXPECT_EQ(tracing_.CountOf("Register"), 1u) << "no further attempt";
}

// A runtime that reports a failure must not reach the caller as a success,
// even when it hands an object over with it.
TEST_F(CompletedHandlerRelayTest, AFailureWithAnObjectStillReachesTheCallerAsAFailure) {
  relay_->Invoke(E_ABORT, nullptr);
  const auto environment = MakeComObject<StubEnvironment>();
  relay_->Invoke(E_ACCESSDENIED, environment.Get());
  ASSERT_EQ(handler_->Completions().size(), 2u);
  EXPECT_EQ(handler_->Completions()[1].ErrorCode, E_ACCESSDENIED);
  EXPECT_EQ(handler_->Completions()[1].Environment, nullptr);
  // A count of 1 means only this test holds the object: the relay neither passed it on nor kept
  // it.
  EXPECT_EQ(environment->ReferenceCount(), 1u);
}

}  // namespace
}  // namespace quarvelin
