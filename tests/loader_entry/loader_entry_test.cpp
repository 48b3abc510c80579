// CreateWebViewEnvironment against stand-in client libraries: attempts,
// diagnostics, events, the asynchronous retry and the factory's arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/format_hresult_hex.h"
#include "loader/create_webview_environment.h"
#include "loader/debug_output.h"
#include "tests/loader_entry/loader_entry_support.h"
#include "tests/loader_telemetry/fake_event_tracing.h"

namespace quarvelin {
namespace {

using Microsoft::WRL::ComPtr;
using testing::ClientDllPath;
using testing::FakeClientFolder;
using testing::FakeClientLibrary;
using testing::FakeEventTracing;
using testing::PumpMessagesFor;
using testing::PumpMessagesUntil;
using testing::RecordingCompletedHandler;
using testing::ScopedEnvironmentVariable;

// Variable the loader reads for the browser executable folder; each test points it at a fake
// client library's folder, and Create passes a null folder argument, so this variable is the only
// source.
constexpr wchar_t FolderVariable[] = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
constexpr wchar_t EdgeViewVariable[] = L"WEBVIEW2_USE_EDGE_VIEW";
// Expected result when the client library loads but has no factory export; both MissingFactory
// variants must return it.
constexpr HRESULT ProcNotFound = static_cast<HRESULT>(0x8007007F);
// Expected result when the folder variable names a subfolder of a temporary folder that the test
// never creates.
constexpr HRESULT FileNotFound = static_cast<HRESULT>(0x80070002);

// Builds the fake trace session in its listening state. Every fixture test starts from it, so an
// empty Calls or Writes list means the loader chose not to trace, not that no session was
// listening.
testing::FakeTraceSession ListeningSession() {
  testing::FakeTraceSession session;
  session.Listening = true;
  return session;
}

// Filters the captured debugger lines by substring, keeping order and duplicates, so a test can
// check that the same line was written twice, once per attempt.
std::vector<std::wstring> LinesContaining(const ScopedDebugOutputCapture& capture, const std::wstring& text) {
  std::vector<std::wstring> lines;
  for (const std::wstring& line : capture.Lines()) {
    if (line.find(text) != std::wstring::npos) lines.push_back(line);
  }
  return lines;
}

// Every test starts without loader variables, with a listening trace session
// and with the debugger output captured.
class LoaderEntry : public ::testing::Test {
 protected:
  // Declared first, so the loader variables are cleared before the tracing and capture members are
  // built, and restored only after those are destroyed.
  testing::ScopedCleanLoaderEnvironment environment_;
  FakeEventTracing tracing_{ListeningSession()};
  // Pieces holds each separate debug write and Lines the joined lines; the tests check both.
  ScopedDebugOutputCapture output_;
  // One recording handler per test. Create always passes it, and the argument tests check its
  // reference count falls back to one once the loader is done with it.
  ComPtr<RecordingCompletedHandler> handler_ = RecordingCompletedHandler::Create();

  // Passes a null browser folder argument, so the folder comes only from the variable each test
  // sets.
  HRESULT Create(const wchar_t* userDataFolder = nullptr, IUnknown* options = nullptr) {
    return CreateWebViewEnvironment(nullptr, userDataFolder, options, handler_.Get());
  }
  // Completion is posted to this thread, so without pumping messages it never shows. Returns what
  // PumpMessagesUntil returns, which each caller asserts is true.
  bool WaitForCompletion() {
    return PumpMessagesUntil([this] { return !handler_->Completions().empty(); });
  }
};

// A null handler is rejected with E_POINTER before any work: no factory call, no debugger output
// and no trace call, even after messages are pumped.
TEST_F(LoaderEntry, NullHandlerGivesEPointerAndNothingElse) {
  FakeClientLibrary client(L"completes");
  ScopedEnvironmentVariable folder(FolderVariable, client.Folder());

  EXPECT_EQ(CreateWebViewEnvironment(nullptr, nullptr, nullptr, nullptr), E_POINTER);
  // Pumping gives any posted completion or retry time to run before the checks.
  PumpMessagesFor(std::chrono::milliseconds(100));

  EXPECT_TRUE(client.Calls().empty());
  EXPECT_TRUE(output_.Pieces().empty());
  EXPECT_TRUE(tracing_.Calls.empty());
}

// A client DLL file that exists but cannot be loaded fails synchronously. The loader tries twice,
// so the same LoadLibrary line and the same event each appear twice.
TEST_F(LoaderEntry, AClientLibraryThatDoesNotLoadGivesTwoLinesAndTwoEvents) {
  testing::ScopedTemporaryFolder temporary;
  const std::wstring folder = temporary.Path().wstring();
  const std::wstring path = testing::WriteUnloadableClientDll(folder);
  ScopedEnvironmentVariable variable(FolderVariable, folder);

  const HRESULT hr = Create();

  EXPECT_TRUE(FAILED(hr));
  // The line ends with the exact path the loader tried, the one the helper wrote into the folder.
  const std::wstring expectedLine = L"WebView2: CoreWebView2Environment failed when trying to LoadLibrary: hr=0x" +
                                    FormatHresultHex(hr) + L" path=" + path + L"\n";
  EXPECT_EQ(LinesContaining(output_, L"LoadLibrary"), (std::vector<std::wstring>{expectedLine, expectedLine}));
  // Text, hex, " path=", path and line feed, each written wide on its own.
  ASSERT_EQ(output_.Pieces().size(), 10u);
  for (const DebugOutputPiece& piece : output_.Pieces()) EXPECT_TRUE(piece.Wide);
  EXPECT_EQ(output_.Pieces()[3].Text, path);
  // One event per failed attempt; in both, the fourth data field is 1 and the fifth is 0.
  ASSERT_EQ(tracing_.Writes.size(), 2u);
  for (const testing::RecordedWrite& write : tracing_.Writes) {
    EXPECT_EQ(write.Data[3].Bytes, std::vector<std::uint8_t>{1}) << "ClientDllFound";
    EXPECT_EQ(write.Data[4].Bytes, std::vector<std::uint8_t>{0}) << "InstalledRuntime";
  }
  // A synchronous failure must not also reach the handler later through the message loop.
  PumpMessagesFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(handler_->Completions().empty());
}

// Variant names a fake client folder whose DLL has no factory export; ExportsDllCanUnloadNow says
// whether it exports DllCanUnloadNow, which decides whether the loader frees it after failing.
struct MissingFactoryCase {
  const wchar_t* Variant;
  bool ExportsDllCanUnloadNow;
};

class LoaderEntryMissingFactory : public LoaderEntry, public ::testing::WithParamInterface<MissingFactoryCase> {};

TEST_P(LoaderEntryMissingFactory, WritesTheCallIntoLineAndFreesOnlyAnUnloadableLibrary) {
  const std::wstring folder = FakeClientFolder(GetParam().Variant);
  const std::wstring path = ClientDllPath(folder);
  // If the module were already loaded, the still-loaded check below would prove nothing, so each
  // variant folder serves one test only.
  ASSERT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "each variant is used by one test only";
  ScopedEnvironmentVariable variable(FolderVariable, folder);

  EXPECT_EQ(Create(), ProcNotFound);

  const std::wstring line =
      L"WebView2: CoreWebView2Environment failed when trying to call into EmbeddedBrowserWebView.dll. hr=0x8007007F\n";
  EXPECT_EQ(LinesContaining(output_, L"call into"), (std::vector<std::wstring>{line, line}));
  EXPECT_EQ(tracing_.Writes.size(), 2u);
  // The library stays loaded exactly when it lacks DllCanUnloadNow: no_factory exports it and is
  // freed, no_factory_pinned does not and stays.
  const bool stillLoaded = GetModuleHandleW(path.c_str()) != nullptr;
  EXPECT_EQ(stillLoaded, !GetParam().ExportsDllCanUnloadNow);
}

INSTANTIATE_TEST_SUITE_P(Variants, LoaderEntryMissingFactory,
                         ::testing::Values(MissingFactoryCase{L"no_factory", true},
                                           MissingFactoryCase{L"no_factory_pinned", false}));

// A factory that returns failure counts as a creation that never started: it is called twice, its
// own code is returned, no debugger line is written, but two events are.
TEST_F(LoaderEntry, AFailingFactoryIsTriedTwiceAndItsFailureReturned) {
  FakeClientLibrary client(L"factory_fails");
  ScopedEnvironmentVariable variable(FolderVariable, client.Folder());

  EXPECT_EQ(Create(), fake_client::FailingFactoryResult);

  EXPECT_EQ(client.Calls().size(), 2u);
  EXPECT_EQ(client.UnloadQueryCount(), 0) << "\"DllCanUnloadNow\" is only looked up, never called";
  EXPECT_TRUE(output_.Lines().empty());
  ASSERT_EQ(tracing_.Writes.size(), 2u);
  PumpMessagesFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(handler_->Completions().empty()) << "the loader never completes a creation that did not start";
}

// A successful factory call returns S_OK at once; the handler is called later with the
// environment, and nothing is traced.
TEST_F(LoaderEntry, AStartedCreationCompletesWithTheEnvironment) {
  FakeClientLibrary client(L"completes");
  ScopedEnvironmentVariable variable(FolderVariable, client.Folder());

  EXPECT_EQ(Create(), S_OK);
  EXPECT_TRUE(handler_->Completions().empty()) << "completion comes later, through the message loop";
  ASSERT_TRUE(WaitForCompletion());
  // The extra pumping lets a stray second completion show up before the count is checked.
  PumpMessagesFor(std::chrono::milliseconds(50));

  ASSERT_EQ(handler_->Completions().size(), 1u);
  EXPECT_EQ(handler_->Completions()[0].ErrorCode, S_OK);
  EXPECT_NE(handler_->Completions()[0].Environment, nullptr);
  EXPECT_EQ(client.Calls().size(), 1u);
  EXPECT_TRUE(tracing_.Calls.empty());
  EXPECT_EQ(client.UnloadQueryCount(), 0) << "\"DllCanUnloadNow\" is only looked up, never called";
}

// The first completion fails, so the loader calls the factory once more; only the retry's
// successful result reaches the caller's handler, which sees one completion.
TEST_F(LoaderEntry, AFailedCompletionIsRetriedOnce) {
  FakeClientLibrary client(L"fails_once");
  ScopedEnvironmentVariable variable(FolderVariable, client.Folder());

  EXPECT_EQ(Create(), S_OK);
  ASSERT_TRUE(WaitForCompletion());
  PumpMessagesFor(std::chrono::milliseconds(100));

  EXPECT_EQ(client.Calls().size(), 2u);
  ASSERT_EQ(handler_->Completions().size(), 1u);
  EXPECT_EQ(handler_->Completions()[0].ErrorCode, S_OK);
  EXPECT_NE(handler_->Completions()[0].Environment, nullptr);
}

// A retry that also fails passes the runtime's error to the handler with a null environment. Both
// factory calls themselves returned success, so no failure event is written.
TEST_F(LoaderEntry, ARetryThatAlsoFailsLaterPassesTheRuntimesErrorCode) {
  FakeClientLibrary client(L"fails_always");
  ScopedEnvironmentVariable variable(FolderVariable, client.Folder());

  EXPECT_EQ(Create(), S_OK);
  ASSERT_TRUE(WaitForCompletion());
  PumpMessagesFor(std::chrono::milliseconds(150));

  EXPECT_EQ(client.Calls().size(), 2u) << "one synchronous attempt and exactly one retry";
  ASSERT_EQ(handler_->Completions().size(), 1u);
  EXPECT_EQ(handler_->Completions()[0].ErrorCode, fake_client::FailedCompletionCode(2));
  EXPECT_EQ(handler_->Completions()[0].Environment, nullptr);
  EXPECT_TRUE(tracing_.Writes.empty()) << "both attempts started, so none failed";
}

// An object from the runtime without the environment interface reaches the handler as
// E_NOINTERFACE with a null environment, even though Create returned S_OK.
TEST_F(LoaderEntry, AnObjectWithoutTheEnvironmentInterfaceGivesENoInterface) {
  FakeClientLibrary client(L"not_environment");
  ScopedEnvironmentVariable variable(FolderVariable, client.Folder());

  EXPECT_EQ(Create(), S_OK);
  ASSERT_TRUE(WaitForCompletion());

  ASSERT_EQ(handler_->Completions().size(), 1u);
  EXPECT_EQ(handler_->Completions()[0].ErrorCode, E_NOINTERFACE);
  EXPECT_EQ(handler_->Completions()[0].Environment, nullptr);
}

// With the Edge-view variable at 1, neither a failing factory nor a missing folder leads to any
// trace call, while the return codes and attempt counts are unchanged.
TEST_F(LoaderEntry, TheEdgeViewWritesNoEventsAtAll) {
  // Declared outside both blocks so it covers both scenarios.
  ScopedEnvironmentVariable edgeView(EdgeViewVariable, std::wstring(L"1"));
  {
    FakeClientLibrary client(L"factory_fails");
    ScopedEnvironmentVariable variable(FolderVariable, client.Folder());
    EXPECT_EQ(Create(), fake_client::FailingFactoryResult);
    EXPECT_EQ(client.Calls().size(), 2u);
  }
  {
    testing::ScopedTemporaryFolder temporary;
    ScopedEnvironmentVariable variable(FolderVariable, (temporary.Path() / L"empty").wstring());
    EXPECT_EQ(Create(), FileNotFound);
  }
  EXPECT_TRUE(tracing_.Calls.empty());
}

// Name becomes the test name suffix; Argument is the user data folder given to Create, covering
// null, empty and a path.
struct UserDataFolderCase {
  const char* Name;
  const wchar_t* Argument;
};

class LoaderEntryFactoryArguments : public LoaderEntry, public ::testing::WithParamInterface<UserDataFolderCase> {};

// The factory gets the caller's user data folder and options unchanged, but a relay made by the
// loader as its handler; the relay holds the options and the caller's handler only until
// completion.
TEST_P(LoaderEntryFactoryArguments, ArePassedThroughWithTheRelayAsHandler) {
  FakeClientLibrary client(L"completes");
  ScopedEnvironmentVariable variable(FolderVariable, client.Folder());
  const auto options = MakeComObject<testing::CountedOptionsObject>();

  EXPECT_EQ(Create(GetParam().Argument, options.Get()), S_OK);
  EXPECT_GT(options->ReferenceCount(), 1u) << "the relay holds the options until the creation completes";
  ASSERT_TRUE(WaitForCompletion());
  PumpMessagesFor(std::chrono::milliseconds(20));
  EXPECT_EQ(options->ReferenceCount(), 1u) << "and lets them go afterwards";

  const std::vector<fake_client::FactoryCall> calls = client.Calls();
  ASSERT_EQ(calls.size(), 1u);
  const fake_client::FactoryCall& call = calls[0];
  // The fake records these two leading factory arguments as 1 in every case here.
  EXPECT_EQ(call.First, 1);
  EXPECT_EQ(call.RuntimeKind, 1);
  // Null stays absent and an empty string stays a given empty folder; the two are never folded
  // together.
  EXPECT_EQ(call.UserDataFolderGiven, GetParam().Argument != nullptr);
  if (GetParam().Argument != nullptr) {
    EXPECT_STREQ(call.UserDataFolder, GetParam().Argument);
  }
  EXPECT_EQ(call.EnvironmentOptions, static_cast<const void*>(options.Get()));
  EXPECT_TRUE(call.HandlerIsCompletedHandler);
  EXPECT_NE(call.Handler, static_cast<const void*>(handler_.Get())) << "the runtime sees the loader's relay";
  EXPECT_EQ(handler_->ReferenceCount(), 1u) << "the relay has released the caller's handler";
}

INSTANTIATE_TEST_SUITE_P(UserDataFolders, LoaderEntryFactoryArguments,
                         ::testing::Values(UserDataFolderCase{"Absent", nullptr}, UserDataFolderCase{"Empty", L""},
                                           UserDataFolderCase{"Path", L"C:\\Quarvelin\\Profile"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quarvelin
