// Environment creation only on a single-threaded apartment, as a real runtime
// does: its objects live in the creating thread's apartment and deliver
// through that thread's message loop. Elsewhere the factory refuses at once
// with the code a real runtime gives, and no completion ever comes.
#include <gtest/gtest.h>
#include <objbase.h>

#include <chrono>
#include <string>
#include <thread>

#include "standin_session.h"
#include "test_handler.h"

namespace quarvelin::standin::testing {
namespace {

enum class ThreadKind { NoCom, Multithreaded };

struct RefusalCase {
  const char* Name;
  ThreadKind Thread;
  HRESULT Expected;
  const char* Journaled;   // the Factory line's result
  const char* Apartment;   // and its apartment
};

class StandInApartment : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(StandInApartment, RefusesEnvironmentCreationOffASingleThreadedApartment) {
  StandInSession session;
  ASSERT_NE(session.Factory(), nullptr);
  const auto handler = EnvironmentHandler::Create([](HRESULT, ICoreWebView2Environment*) { return S_OK; });

  HRESULT result = S_OK;
  const ThreadKind kind = GetParam().Thread;
  std::thread caller([&] {
    const HRESULT com = kind == ThreadKind::Multithreaded ? CoInitializeEx(nullptr, COINIT_MULTITHREADED) : E_FAIL;
    result = session.Factory()(1, 1, nullptr, nullptr, handler.Get());
    if (SUCCEEDED(com)) CoUninitialize();
  });
  caller.join();
  session.PumpFor(std::chrono::milliseconds(100));

  EXPECT_EQ(result, GetParam().Expected);
  EXPECT_EQ(handler->Invocations(), 0) << "a refused creation never completes";
  EXPECT_EQ(handler->ReferenceCount(), 1u) << "nor keeps the handler";
  const auto calls = session.Lines("call", "Factory");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].at("result"), GetParam().Journaled);
  EXPECT_EQ(calls[0].at("args").at("apartment"), GetParam().Apartment);
}

INSTANTIATE_TEST_SUITE_P(
    Threads, StandInApartment,
    ::testing::Values(RefusalCase{"without_com", ThreadKind::NoCom, CO_E_NOTINITIALIZED, "0x800401F0", "none"},
                      RefusalCase{"multithreaded", ThreadKind::Multithreaded, RPC_E_CHANGED_MODE, "0x80010106",
                                  "mta"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(StandInApartmentAccepted, OnTheSessionsSingleThreadedApartmentTheEnvironmentComes) {
  StandInSession session;
  ASSERT_NE(session.Factory(), nullptr);
  bool arrived = false;
  const auto handler = EnvironmentHandler::Create([&](HRESULT error, ICoreWebView2Environment* environment) {
    arrived = SUCCEEDED(error) && environment != nullptr;
    return S_OK;
  });
  EXPECT_EQ(session.Factory()(1, 1, nullptr, nullptr, handler.Get()), S_OK);
  EXPECT_TRUE(session.PumpUntil([&] { return arrived; }));
  const auto calls = session.Lines("call", "Factory");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].at("args").at("apartment"), "sta");
}

}  // namespace
}  // namespace quarvelin::standin::testing
