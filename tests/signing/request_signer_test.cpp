#include "host/request_signer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "host/compute_signature.h"
#include "tests/signing/fake_web_resource_request.h"
#include "webview/handler_object.h"

namespace quarvelin {
namespace {

using testing::FakeHeaders;
using testing::FakeRequest;
using testing::FakeRequestedEventArgs;
using testing::Hand;
using Headers = std::vector<std::pair<std::wstring, std::wstring>>;

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The headers a request signed at the given second must carry, in order.
Headers ExpectedHeaders(std::int64_t second) {
  return {{L"X-Quarvelin-Client", L"desktop-app"},
          {L"X-Quarvelin-Timestamp", Widen(std::to_string(second))},
          {L"X-Quarvelin-Signature", Widen(ComputeSignature("desktop-app", second))}};
}

Headers SignAt(std::int64_t unixTicks) {
  FakeHeaders headers;
  FakeRequest request(headers);
  FakeRequestedEventArgs args(request);
  EXPECT_EQ(SignWebResourceRequestAt(&args, unixTicks), S_OK);
  return headers.set;
}

struct ReadingCase {
  const char* reading;
  std::int64_t unixTicks;
  std::int64_t second;
};

class SignAtClockReadingTest : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(SignAtClockReadingTest, SetsTheThreeHeadersInOrderForTheTruncatedSecond) {
  EXPECT_EQ(SignAt(GetParam().unixTicks), ExpectedHeaders(GetParam().second)) << GetParam().reading;
}

constexpr std::int64_t N = 1'700'000'000;
INSTANTIATE_TEST_SUITE_P(
    ClockReadings, SignAtClockReadingTest,
    ::testing::Values(ReadingCase{"the epoch", 0, 0}, ReadingCase{"0.9999999 s past N", N * TicksPerSecond + 9'999'999, N},
                      ReadingCase{"exactly N+1", (N + 1) * TicksPerSecond, N + 1},
                      ReadingCase{"0.5 s before 1970", -5'000'000, 0},
                      ReadingCase{"1.5 s before 1970", -15'000'000, -1},
                      ReadingCase{"twelve digits", 123'456'789'012 * TicksPerSecond, 123'456'789'012}));

TEST(SignWebResourceRequestAt, TwoRequestsInTheSameSecondCarryTheSameValues) {
  const Headers first = SignAt(N * TicksPerSecond + 1);
  const Headers second = SignAt(N * TicksPerSecond + 9'999'999);
  EXPECT_EQ(first, second);
  const Headers nextSecond = SignAt((N + 1) * TicksPerSecond);
  ASSERT_EQ(nextSecond.size(), 3u);
  EXPECT_NE(nextSecond[1], first[1]);
  EXPECT_NE(nextSecond[2], first[2]);
}

TEST(SignWebResourceRequestAt, ReleasesEveryReferenceItTakes) {
  FakeHeaders headers;
  FakeRequest request(headers);
  FakeRequestedEventArgs args(request);
  SignWebResourceRequestAt(&args, 0);
  EXPECT_EQ(headers.set.size(), 3u);
  EXPECT_EQ(headers.Count(), 1u);
  EXPECT_EQ(request.Count(), 1u);
  EXPECT_EQ(args.Count(), 1u);
}

TEST(SignWebResourceRequestAt, TriesEveryHeaderEvenWhenTheWebViewRefusesThem) {
  FakeHeaders headers;
  headers.setHeaderResult = E_INVALIDARG;
  FakeRequest request(headers);
  FakeRequestedEventArgs args(request);
  EXPECT_EQ(SignWebResourceRequestAt(&args, 0), S_OK);
  EXPECT_EQ(headers.set, ExpectedHeaders(0));
}

struct MissingObjectCase {
  const char* what;
  Hand request;
  Hand headers;
};

class MissingRequestObjectTest : public ::testing::TestWithParam<MissingObjectCase> {};

TEST_P(MissingRequestObjectTest, ReturnsSuccessWithoutHeadersAndReleasesWhatItGot) {
  FakeHeaders headers;
  FakeRequest request(headers, GetParam().headers);
  FakeRequestedEventArgs args(request, GetParam().request);
  EXPECT_EQ(SignWebResourceRequestAt(&args, 0), S_OK) << GetParam().what;
  EXPECT_TRUE(headers.set.empty());
  EXPECT_EQ(request.Count(), 1u);
  EXPECT_EQ(headers.Count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingRequestObjectTest,
                         ::testing::Values(MissingObjectCase{"get_Request fails", Hand::Failure, Hand::Object},
                                           MissingObjectCase{"get_Request gives null", Hand::NullWithSuccess, Hand::Object},
                                           MissingObjectCase{"get_Headers fails", Hand::Object, Hand::Failure},
                                           MissingObjectCase{"get_Headers gives null", Hand::Object,
                                                             Hand::NullWithSuccess}));

TEST(SignWebResourceRequestAt, NullArgumentsAreIgnored) { EXPECT_EQ(SignWebResourceRequestAt(nullptr, 0), S_OK); }

TEST(ReadUnixClockTicks, AgreesWithTheRuntimeLibraryClock) {
  const std::int64_t before = static_cast<std::int64_t>(_time64(nullptr));
  const std::int64_t second = TimestampFromUnixTicks(ReadUnixClockTicks());
  const std::int64_t after = static_cast<std::int64_t>(_time64(nullptr));
  EXPECT_GE(second, before - 1);
  EXPECT_LE(second, after + 1);
}

TEST(OnWebResourceRequested, SignsAtTheCurrentSecondThroughTheHandlerObject) {
  FakeHeaders headers;
  FakeRequest request(headers);
  FakeRequestedEventArgs args(request);
  ICoreWebView2WebResourceRequestedEventHandler* handler = WebResourceRequestedHandler::Create(&OnWebResourceRequested);
  ASSERT_NE(handler, nullptr);
  const std::int64_t before = TimestampFromUnixTicks(ReadUnixClockTicks());
  EXPECT_EQ(handler->Invoke(nullptr, &args), S_OK);
  const std::int64_t after = TimestampFromUnixTicks(ReadUnixClockTicks());
  handler->Release();

  ASSERT_EQ(headers.set.size(), 3u);
  const std::int64_t second = std::stoll(std::string(headers.set[1].second.begin(), headers.set[1].second.end()));
  EXPECT_GE(second, before);
  EXPECT_LE(second, after);
  EXPECT_EQ(headers.set, ExpectedHeaders(second));
}

}  // namespace
}  // namespace quarvelin
