// The stand-in's own cost per navigation cycle, and whether it keeps memory,
// handles or GDI objects per cycle: the soak test of the shell runs through it,
// so its figures must be flat by themselves. Prints figures; asserts nothing.
#include <windows.h>
#include <objbase.h>
#include <psapi.h>
#include <wrl/client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "standin_session.h"
#include "test_handler.h"

using Microsoft::WRL::ComPtr;
using quarvelin::standin::testing::CompletedHandler;
using quarvelin::standin::testing::ControllerHandler;
using quarvelin::standin::testing::EnvironmentHandler;
using quarvelin::standin::testing::MessageHandler;
using quarvelin::standin::testing::RequestHandler;
using quarvelin::standin::testing::StandInSession;
using quarvelin::standin::testing::StartingHandler;

namespace {

// Holds the counters read before and after the timed cycles. A zero means the platform reported
// nothing, as the final printout says.
struct Figures {
  SIZE_T PrivateBytes = 0;
  DWORD Handles = 0;
  DWORD GdiObjects = 0;
};

// Under Wine the process counters read 0; the Linux process behind it tells
// its private memory through /proc, which Wine shows on drive Z:.
SIZE_T PrivateBytesFromProc() {
  HANDLE file = CreateFileW(L"Z:\\proc\\self\\smaps_rollup", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // If the file cannot be opened, for example with no /proc behind drive Z:, the result is 0 and
  // the figure stays at zero.
  if (file == INVALID_HANDLE_VALUE) return 0;
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  SIZE_T total = 0;
  // Adds the first value after each key, given in kB, hence the factor 1024. For example,
  // "Private_Clean: 12 kB" and "Private_Dirty: 3400 kB" give (12 + 3400) * 1024 = 3,493,888 bytes.
  // strtoull skips the spaces and stops at " kB", and a missing key adds nothing.
  for (const char* key : {"Private_Clean:", "Private_Dirty:"}) {
    const std::size_t at = text.find(key);
    if (at != std::string::npos) total += static_cast<SIZE_T>(std::strtoull(text.c_str() + at + std::strlen(key), nullptr, 10)) * 1024;
  }
  return total;
}

Figures Measure() {
  Figures figures;
  PROCESS_MEMORY_COUNTERS_EX counters{};
  // PrivateUsage exists only in the extended structure, so that structure is passed through the
  // base pointer type with its own full size.
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters)) {
    figures.PrivateBytes = counters.PrivateUsage;
  }
  // The fallback runs both when the call failed and when it succeeded but reported 0.
  if (figures.PrivateBytes == 0) figures.PrivateBytes = PrivateBytesFromProc();
  GetProcessHandleCount(GetCurrentProcess(), &figures.Handles);
  figures.GdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  return figures;
}

}  // namespace

int wmain() {
  constexpr int Warmup = 200;
  constexpr int Cycles = 2000;
  // Each cycle makes two navigations under this prefix, one per listed outcome, so every cycle
  // starts at the same point of the outcomes list.
  StandInSession session(R"({"delays_ms":{"completion":0,"navigation":0},
      "navigations":[{"uri_prefix":"https://play.quarvelin.example","outcomes":["fail","succeed"],"repeat":"cycle",
                      "requests":["https://play.quarvelin.example/app.js"]}],
      "messages":[{"when":"page_string","page":"error","post":"retry"}]})");
  if (session.Factory() == nullptr) {
    std::fprintf(stderr, "cannot load the stand-in\n");
    return 1;
  }
  ComPtr<ICoreWebView2Environment> environment;
  const auto environmentHandler = EnvironmentHandler::Create([&](HRESULT, ICoreWebView2Environment* created) {
    environment = created;
    return S_OK;
  });
  // Creation completes through the handler, so messages are pumped until the callback has stored
  // the environment.
  session.Factory()(1, 1, nullptr, nullptr, environmentHandler.Get());
  session.PumpUntil([&] { return environment != nullptr; });
  ComPtr<ICoreWebView2Controller> controller;
  const auto controllerHandler = ControllerHandler::Create([&](HRESULT, ICoreWebView2Controller* created) {
    controller = created;
    return S_OK;
  });
  environment->CreateCoreWebView2Controller(session.Parent(), controllerHandler.Get());
  session.PumpUntil([&] { return controller != nullptr; });
  // Once the controller exists, only the controller and the web view are held through the cycles.
  environment.Reset();
  ComPtr<ICoreWebView2> webView;
  controller->get_CoreWebView2(&webView);
  controller->put_Bounds(RECT{0, 0, 640, 400});
  ShowWindow(session.Parent(), SW_SHOW);
  // Only requests matching this filter reach the request handler below.
  webView->AddWebResourceRequestedFilter(L"https://play.quarvelin.example/*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);

  int completions = 0;
  int messages = 0;
  // All four registrations write into one token. The handlers are never removed, so the
  // overwritten tokens are not needed.
  EventRegistrationToken token{};
  const auto request = RequestHandler::Create([](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    ComPtr<ICoreWebView2HttpRequestHeaders> headers;
    args->get_Request(&request);
    request->get_Headers(&headers);
    headers->SetHeader(L"X-Quarvelin-Client", L"desktop-app");
    return S_OK;
  });
  webView->add_WebResourceRequested(request.Get(), &token);
  const auto starting = StartingHandler::Create([](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR uri = nullptr;
    args->get_Uri(&uri);
    // The URI is fetched and freed on every navigation, so a string left unfreed would show up as
    // growth in private bytes.
    CoTaskMemFree(uri);
    return S_OK;
  });
  webView->add_NavigationStarting(starting.Get(), &token);
  const auto completed = CompletedHandler::Create([&](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
    ++completions;
    return S_OK;
  });
  webView->add_NavigationCompleted(completed.Get(), &token);
  const auto message = MessageHandler::Create([&](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR text = nullptr;
    args->TryGetWebMessageAsString(&text);
    CoTaskMemFree(text);
    ++messages;
    return S_OK;
  });
  webView->add_WebMessageReceived(message.Get(), &token);

  // One cycle: the game fails, the error page shows and posts "retry", the game loads.
  auto runCycle = [&] {
    // Completions counted from here: the first Navigate brings the count to before+1 and
    // NavigateToString to before+2. The last wait, for before+3, therefore covers both the error
    // page and the retry navigation.
    const int before = completions;
    webView->Navigate(L"https://play.quarvelin.example/");
    session.PumpUntil([&] { return completions >= before + 1; });
    const int posted = messages;
    webView->NavigateToString(L"<button id=\"retryBtn\">Try again</button>");
    // This waits for the error page's posted message, not for its completion.
    session.PumpUntil([&] { return messages >= posted + 1; });
    webView->Navigate(L"https://play.quarvelin.example/");
    session.PumpUntil([&] { return completions >= before + 3; });
  };
  // Warm-up cycles let one-time allocations settle before the early figures, so the difference
  // below reflects per-cycle growth only.
  for (int i = 0; i < Warmup; ++i) runCycle();
  const Figures early = Measure();
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < Cycles; ++i) runCycle();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const Figures late = Measure();

  // With 2000 cycles in 4.00 s this prints 2.000 ms per cycle and 5.0 deliveries per ms, since the
  // formula counts ten deliveries per cycle.
  std::printf("stand-in: %d cycles (fail, error page, retry message, success) in %.2f s: %.3f ms per cycle, "
              "%.1f deliveries per ms\n",
              Cycles, seconds, seconds * 1000.0 / Cycles, (Cycles * 10.0) / (seconds * 1000.0));
  // The subtraction is signed, so memory that shrank prints as a negative number instead of
  // wrapping around.
  std::printf("private bytes: %zu after %d cycles, %zu after %d more (%+lld)\n", static_cast<size_t>(early.PrivateBytes),
              Warmup, static_cast<size_t>(late.PrivateBytes), Cycles,
              static_cast<long long>(late.PrivateBytes) - static_cast<long long>(early.PrivateBytes));
  // Handles and GDI objects stay 0 where the query failed or the platform does not report them.
  std::printf("handles: %lu -> %lu; GDI objects: %lu -> %lu (0: not reported by the platform)\n", early.Handles,
              late.Handles, early.GdiObjects, late.GdiObjects);
  std::printf("journal lines: %zu\n", session.RawJournalLines().size());
  return 0;
}
