#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/json.h"
#include "standin/ledger.h"

namespace quarvelin::standin {
namespace {

struct BalanceCase {
  const char* name;
  std::vector<LedgerObjectEntry> objects;
  std::vector<LedgerHandlerEntry> handlers;
  bool balanced;
};

class StandInLedgerBalance : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(StandInLedgerBalance, Judges) {
  LedgerSnapshot snapshot{GetParam().objects, GetParam().handlers};
  EXPECT_EQ(IsBalanced(snapshot), GetParam().balanced);
  const JsonParseResult parsed = ParseJson("{" + LedgerMembersJson(snapshot) + "}");
  ASSERT_TRUE(parsed.value) << parsed.error;
  EXPECT_EQ(parsed.value->Find("balanced")->AsBool(), GetParam().balanced);
}

const LedgerHandlerEntry ReleasedCompletion{"ControllerCompletedHandler", true, 0, 0};
const LedgerHandlerEntry HeldCompletion{"EnvironmentCompletedHandler", true, 1, 0};
const LedgerHandlerEntry EventHandler{"NavigationStartingEventHandler", false, 1, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, StandInLedgerBalance,
    ::testing::Values(
        BalanceCase{"Nothing", {}, {ReleasedCompletion, EventHandler}, true},
        BalanceCase{"ShellKeepsItsTwo", {{"Controller", 1, 1}, {"WebView", 2, 1}, {"Settings", 3, 0}},
                    {ReleasedCompletion}, true},
        BalanceCase{"ExtraWebViewReference", {{"Controller", 1, 1}, {"WebView", 2, 2}}, {}, false},
        BalanceCase{"LeakedSettings", {{"WebView", 2, 1}, {"Settings", 3, 1}}, {}, false},
        BalanceCase{"TwoControllers", {{"Controller", 1, 1}, {"Controller", 4, 1}}, {}, false},
        BalanceCase{"CompletionHandlerStillHeld", {}, {HeldCompletion}, false}),
    [](const ::testing::TestParamInfo<BalanceCase>& info) { return std::string(info.param.name); });

TEST(StandInLedger, RemainingListsWhatOthersStillHoldByType) {
  LedgerSnapshot snapshot{{{"Controller", 1, 1}, {"WebView", 2, 1}, {"Settings", 3, 0}}, {}};
  const JsonParseResult parsed = ParseJson("{" + LedgerMembersJson(snapshot) + "}");
  ASSERT_TRUE(parsed.value);
  const JsonValue* remaining = parsed.value->Find("remaining");
  ASSERT_NE(remaining, nullptr);
  EXPECT_EQ(remaining->AsMembers().size(), 2u);
  EXPECT_EQ(remaining->Find("WebView")->AsNumber(), 1);
  EXPECT_EQ(parsed.value->Find("outstanding_object_refs")->AsNumber(), 2);
}

}  // namespace
}  // namespace quarvelin::standin

namespace quarvelin::standin {
namespace {

// A handler stand-in whose count the test sets directly.
class CountedUnknown final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--count); }
  long count = 1;
};

TEST(StandInLedger, ProbingReadsTheHandlersCountNow) {
  Ledger ledger;
  CountedUnknown handler;  // the shell's reference
  const std::size_t entry = ledger.AddHandler(&handler, "WebMessageReceivedEventHandler", false, handler.AddRef());
  EXPECT_EQ(ledger.Snapshot().handlers[entry].outstanding, 1) << "as reported when the stand-in took its reference";
  handler.Release();  // the shell drops its own reference after registering
  EXPECT_EQ(ledger.Snapshot().handlers[entry].outstanding, 1) << "not probed: still the old figure";
  const LedgerSnapshot probed = ledger.Snapshot(true);
  EXPECT_EQ(probed.handlers[entry].outstanding, 0);
  EXPECT_EQ(probed.handlers[entry].held_by_runtime, 1);
  EXPECT_EQ(handler.count, 1) << "probing leaves the count as it was";
}

}  // namespace
}  // namespace quarvelin::standin
