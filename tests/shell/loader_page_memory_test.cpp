// The start-up page when memory runs out: with no room even for the bare
// page, nothing half-built goes to the web view and the failure comes back to
// the bring-up, which tells the player instead of leaving a blank window.
#include <gtest/gtest.h>

#include <string>

#include "app/startup_failure_notice.h"
#include "host/navigation_handlers.h"
#include "host/webview_bring_up.h"
#include "tests/pages/allocation_cap.h"
#include "tests/shell/shell_fixture.h"
#include "tests/signing/debug_output_probe.h"

namespace quarvelin::testing {
namespace {

using testing_support::AllocationCap;

class LoaderPageMemory : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    KeepFakeWebView();
  }
};

TEST_F(LoaderPageMemory, WithoutMemoryForThePageNothingIsShownAndTheFailureIsReturned) {
  DebugOutputProbe debugger;
  HRESULT result = S_OK;
  {
    AllocationCap cap(1024);
    result = ShowLoaderPage();
  }
  EXPECT_EQ(result, E_OUTOFMEMORY);
  EXPECT_TRUE(webView_->Strings.empty());
  EXPECT_EQ(OwnPageState, OwnPage::None);
  EXPECT_EQ(debugger.Texts(),
            std::vector<std::string>{"Quarvelin: the start-up page could not be built: out of memory\n"});
}

TEST_F(LoaderPageMemory, TheBringUpThenShowsTheStartUpFailureNotice) {
  DebugOutputProbe debugger;
  {
    AllocationCap cap(1024);
    EXPECT_EQ(OnControllerCreated(S_OK, controller_.Get()), S_OK);
  }
  EXPECT_TRUE(webView_->Strings.empty());
  HWND notice = FindStartupFailureNotice(ShellWindow);
  ASSERT_NE(notice, nullptr) << "a blank window would wait for ever" << ::testing::PrintToString(debugger.Texts());
  EXPECT_NE(GetWindowLongW(notice, GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_NE(StartupFailureNoticeText().find(L"0x8007000E"), std::wstring::npos);
}

TEST_F(LoaderPageMemory, WithMemoryThePageIsShownAsTheShellsOwn) {
  EXPECT_EQ(ShowLoaderPage(), S_OK);
  ASSERT_EQ(webView_->Strings.size(), 1u);
  EXPECT_EQ(OwnPageState, OwnPage::Requested);
}

}  // namespace
}  // namespace quarvelin::testing
