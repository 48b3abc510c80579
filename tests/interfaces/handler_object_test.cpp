/*
 * Tests the navigation-completed handler object that NavigationCompletedHandler::Create builds
 * from a plain function. Invoke must pass its arguments and the function's result straight
 * through. QueryInterface must answer only IUnknown and the handler's own interface. The reference
 * count must start at 1, stay exact under concurrent AddRef/Release, and free the object on the
 * last Release, which the deletion probe makes visible. A parameterised suite checks that
 * exceptions thrown by the function come back as HRESULTs, each with exactly one debugger line.
 */
#include "webview/handler_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/interfaces/deletion_probe.h"
#include "tests/signing/debug_output_probe.h"

namespace quarvelin {
namespace {

// Closures without captured state, as the shell's are; what they see goes
// into this test's world.
ICoreWebView2* SeenSender = nullptr;
ICoreWebView2NavigationCompletedEventArgs* SeenArgs = nullptr;

// The closures carry no state, so Remember writes its arguments to these file-level globals, and
// the last call wins.
HRESULT Remember(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) {
  SeenSender = sender;
  SeenArgs = args;
  return E_ABORT;  // a distinctive result, to see it handed back
}
HRESULT ThrowRuntimeError(ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
  throw std::runtime_error("BCryptCreateHash failed");
}
HRESULT ThrowBadAlloc(ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) { throw std::bad_alloc(); }
HRESULT ThrowInt(ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) { throw 42; }

// Builds pointers from integers; Invoke only passes them on, so they are never dereferenced.
template <typename T>
T* Fake(std::uintptr_t value) {
  return reinterpret_cast<T*>(value);
}

TEST(HandlerObject, InvokeForwardsArgumentsAndResult) {
  const auto handler = NavigationCompletedHandler::Create(&Remember);
  ASSERT_TRUE(handler);
  EXPECT_EQ(handler->Invoke(Fake<ICoreWebView2>(0x10), Fake<ICoreWebView2NavigationCompletedEventArgs>(0x20)), E_ABORT);
  EXPECT_EQ(SeenSender, Fake<ICoreWebView2>(0x10));
  EXPECT_EQ(SeenArgs, Fake<ICoreWebView2NavigationCompletedEventArgs>(0x20));
}

TEST(HandlerObject, AnswersIUnknownAndItsOwnInterfaceOnly) {
  // The reference the created pointer owned, counted by hand from here on.
  ICoreWebView2NavigationCompletedEventHandler* handler = NavigationCompletedHandler::Create(&Remember).Detach();
  ASSERT_NE(handler, nullptr);

  void* object = nullptr;
  ASSERT_EQ(handler->QueryInterface(__uuidof(IUnknown), &object), S_OK);
  EXPECT_EQ(object, static_cast<IUnknown*>(handler));
  ASSERT_EQ(handler->QueryInterface(__uuidof(ICoreWebView2NavigationCompletedEventHandler), &object), S_OK);
  EXPECT_EQ(object, handler);
  // The two successful QueryInterface calls took the count from 1 to 3, so these Releases return 2
  // and then 1.
  EXPECT_EQ(handler->Release(), 2u) << "each successful QueryInterface adds one reference";
  EXPECT_EQ(handler->Release(), 1u);

  for (const IID& other : {__uuidof(ICoreWebView2NavigationStartingEventHandler), __uuidof(IDispatch),
                           __uuidof(ICoreWebView2)}) {
    // Seeded with a non-null value so the test can see a refusal write null through the out
    // pointer.
    object = reinterpret_cast<void*>(std::uintptr_t{0xBAD});
    EXPECT_EQ(handler->QueryInterface(other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(handler->AddRef(), 2u) << "a refused QueryInterface adds no reference";
  handler->Release();
  handler->Release();
}

TEST(HandlerObject, CountStartsAtOneAndTheLastReleaseDestroys) {
  // The reference the created pointer owned, counted by hand from here on.
  ICoreWebView2NavigationCompletedEventHandler* handler = NavigationCompletedHandler::Create(&Remember).Detach();
  ASSERT_NE(handler, nullptr);
  // dynamic_cast to void* gives the start of the most-derived object, which is the address
  // operator new returned and the one the probe records on delete.
  void* const storage = dynamic_cast<void*>(handler);
  // Cleared first so that an earlier free at the same address cannot make the check below pass.
  testing::ForgetFreedBlocks();
  EXPECT_EQ(handler->AddRef(), 2u);
  EXPECT_EQ(handler->Release(), 1u);
  EXPECT_FALSE(testing::WasRecentlyFreed(storage));
  EXPECT_EQ(handler->Release(), 0u);
  EXPECT_TRUE(testing::WasRecentlyFreed(storage));
}

TEST(HandlerObject, CountsReferencesTakenOnSeveralThreads) {
  // The reference the created pointer owned, counted by hand from here on.
  ICoreWebView2NavigationCompletedEventHandler* handler = NavigationCompletedHandler::Create(&Remember).Detach();
  ASSERT_NE(handler, nullptr);
  std::vector<std::thread> threads;
  // Four threads each make 20000 AddRef/Release pairs. With exact atomic counting the count ends
  // back at 1, so the next AddRef returns 2.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([handler] {
      for (int i = 0; i < 20000; ++i) {
        handler->AddRef();
        handler->Release();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(handler->AddRef(), 2u);
  handler->Release();
  handler->Release();
}

// One exception case: the function to wrap, the HRESULT that Invoke must return, and text that the
// single debugger line must contain.
struct EscapeCase {
  const char* what;
  HRESULT (*function)(ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*);
  HRESULT result;
  const char* reported;  // part of the debugger line
};

void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.what; }

class HandlerObjectEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(HandlerObjectEscapeTest, NoExceptionLeavesInvoke) {
  const auto handler = NavigationCompletedHandler::Create(GetParam().function);
  ASSERT_TRUE(handler);
  testing::DebugOutputProbe debugOutput;
  HRESULT result = S_OK;
  EXPECT_NO_THROW(result = handler->Invoke(nullptr, nullptr));
  EXPECT_EQ(result, GetParam().result);
  const auto lines = debugOutput.Texts();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(GetParam().reported), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].back(), '\n');
}

// bad_alloc maps to E_OUTOFMEMORY and everything else to E_UNEXPECTED. Only the runtime_error case
// can check its message; the other two check only the line's fixed prefix.
INSTANTIATE_TEST_SUITE_P(
    Exceptions, HandlerObjectEscapeTest,
    ::testing::Values(EscapeCase{"std::runtime_error", &ThrowRuntimeError, E_UNEXPECTED, "BCryptCreateHash failed"},
                      EscapeCase{"std::bad_alloc", &ThrowBadAlloc, E_OUTOFMEMORY, "Quarvelin: "},
                      EscapeCase{"not a std::exception", &ThrowInt, E_UNEXPECTED, "Quarvelin: "}));

}  // namespace
}  // namespace quarvelin
