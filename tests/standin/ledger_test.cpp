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
