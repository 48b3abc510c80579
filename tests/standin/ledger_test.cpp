/*
 * Checks how the ledger judges leftover references. A LedgerSnapshot lists object and handler
 * entries, IsBalanced gives the verdict, and LedgerMembersJson writes the same verdict plus
 * per-type remaining counts as JSON members. The cases show that a controller and a web view held
 * once each are accepted, while extra references, leftover settings, a second controller or a
 * completion handler still held are not. The last test uses a live COM object: Snapshot keeps the
 * recorded count unless asked to probe, and probing reads the current count without changing it.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "standin/ledger.h"
#include "webview/com_object.h"

namespace quarvelin::standin {
namespace {

// The ledger line's members read back as the journal's reader would.
nlohmann::json LedgerLine(const LedgerSnapshot& snapshot) {
  // LedgerMembersJson returns members without braces, so they are wrapped before parsing.
  return nlohmann::json::parse("{" + LedgerMembersJson(snapshot) + "}");
}

struct BalanceCase {
  const char* Name;
  std::vector<LedgerObjectEntry> Objects;
  std::vector<LedgerHandlerEntry> Handlers;
  bool Balanced;
};

class StandInLedgerBalance : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(StandInLedgerBalance, Judges) {
  // The same snapshot goes to both IsBalanced and the JSON line, so the two verdicts cannot drift
  // apart.
  LedgerSnapshot snapshot{GetParam().Objects, GetParam().Handlers};
  EXPECT_EQ(IsBalanced(snapshot), GetParam().Balanced);
  EXPECT_EQ(LedgerLine(snapshot).at("balanced"), GetParam().Balanced);
}

// A completion entry still held by the runtime unbalances the ledger, while an event handler with
// the same figures does not, as the cases below show.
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
    [](const ::testing::TestParamInfo<BalanceCase>& info) { return std::string(info.param.Name); });

TEST(StandInLedger, RemainingListsWhatOthersStillHoldByType) {
  LedgerSnapshot snapshot{{{"Controller", 1, 1}, {"WebView", 2, 1}, {"Settings", 3, 0}}, {}};
  const nlohmann::json line = LedgerLine(snapshot);
  // Only types with a non-zero count appear, so Settings at 0 is left out, and the two counts of 1
  // sum to 2 outstanding.
  EXPECT_EQ(line.at("remaining"), nlohmann::json({{"Controller", 1}, {"WebView", 1}}));
  EXPECT_EQ(line.at("outstanding_object_refs"), 2);
}

}  // namespace
}  // namespace quarvelin::standin

namespace quarvelin::standin {
namespace {

// A handler stand-in whose count the test reads.
class CountedUnknown final : public ComObject<IUnknown> {};

TEST(StandInLedger, ProbingReadsTheHandlersCountNow) {
  Ledger ledger;
  Microsoft::WRL::ComPtr<CountedUnknown> shell = MakeComObject<CountedUnknown>();  // the shell's reference
  CountedUnknown* const handler = shell.Get();
  // AddRef returns 2 here, the test's reference plus the one taken for the ledger, and the entry
  // reports 1 outstanding, which excludes the reference taken here.
  const std::size_t entry = ledger.AddHandler(handler, "WebMessageReceivedEventHandler", false, handler->AddRef());
  EXPECT_EQ(ledger.Snapshot().Handlers[entry].Outstanding, 1) << "as reported when the stand-in took its reference";
  shell.Reset();  // the shell drops its own reference after registering
  EXPECT_EQ(ledger.Snapshot().Handlers[entry].Outstanding, 1) << "not probed: still the old figure";
  // Passing true reads the handler's live count of 1, all of which is the reference taken at
  // registration.
  const LedgerSnapshot probed = ledger.Snapshot(true);
  EXPECT_EQ(probed.Handlers[entry].Outstanding, 0);
  EXPECT_EQ(probed.Handlers[entry].HeldByRuntime, 1);
  EXPECT_EQ(handler->ReferenceCount(), 1u) << "probing leaves the count as it was";
  // This balances the AddRef made at registration so that the object is destroyed before the test
  // ends.
  handler->Release();  // the stand-in's, which this ledger alone never gives back
}

}  // namespace
}  // namespace quarvelin::standin
