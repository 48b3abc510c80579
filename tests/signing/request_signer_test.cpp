/*
 * Drives the request signer on recording COM objects. SignWebResourceRequestAt takes explicit
 * clock ticks, so most tests fix the second and compare the three SetHeader calls against
 * ExpectedHeaders. ExpectedHeaders builds the timestamp and signature through the same
 * ComputeSignature. Reference counts on the args, request and headers objects are read before and
 * after each call, to show that every reference taken was released. This includes the cases where
 * getting the request or headers fails or yields null. The last tests use the real clock and
 * bracket the signed second between two readings.
 */
#include "host/request_signer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "host/compute_signature.h"
#include "webview/recording_request.h"
#include "webview/handler_object.h"

namespace quarvelin {
namespace {

using Headers = std::vector<std::pair<std::wstring, std::wstring>>;

// Widens byte by byte, which is correct only for ASCII text such as decimal digits and hex.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The headers a request signed at the given second must carry, in order.
Headers ExpectedHeaders(std::int64_t second) {
  return {{L"X-Quarvelin-Client", L"desktop-app"},
          {L"X-Quarvelin-Timestamp", Widen(std::to_string(second))},
          {L"X-Quarvelin-Signature", Widen(ComputeSignature("desktop-app", second))}};
}

// Each call gets fresh objects, so headers from earlier calls never mix in. A result other than
// S_OK is reported, but the headers are still returned.
Headers SignAt(std::int64_t unixTicks) {
  const RecordingRequestObjects request = MakeRecordingRequest();
  EXPECT_EQ(SignWebResourceRequestAt(request.Args.Get(), unixTicks), S_OK);
  return request.Headers->Set;
}

// The references held on each of the three objects.
struct Counts {
  ULONG Args, Request, Headers;
  // Defaulted equality lets EXPECT_EQ compare all three counts at once.
  bool operator==(const Counts&) const = default;
};
Counts CountsOf(const RecordingRequestObjects& request) {
  return {request.Args->ReferenceCount(), request.Request->ReferenceCount(), request.Headers->ReferenceCount()};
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
// Mirrors the tick-conversion cases. "twelve digits" checks that a timestamp wider than today's
// ten-digit seconds passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    ClockReadings, SignAtClockReadingTest,
    ::testing::Values(ReadingCase{"the epoch", 0, 0}, ReadingCase{"0.9999999 s past N", N * TicksPerSecond + 9'999'999, N},
                      ReadingCase{"exactly N+1", (N + 1) * TicksPerSecond, N + 1},
                      ReadingCase{"0.5 s before 1970", -5'000'000, 0},
                      ReadingCase{"1.5 s before 1970", -15'000'000, -1},
                      ReadingCase{"twelve digits", 123'456'789'012 * TicksPerSecond, 123'456'789'012}));

TEST(SignWebResourceRequestAt, TwoRequestsInTheSameSecondCarryTheSameValues) {
  // Both readings truncate to second N: one is 100 ns past it and the other 100 ns short of N+1.
  const Headers first = SignAt(N * TicksPerSecond + 1);
  const Headers second = SignAt(N * TicksPerSecond + 9'999'999);
  EXPECT_EQ(first, second);
  const Headers nextSecond = SignAt((N + 1) * TicksPerSecond);
  // Guards the indexing below. Index 1 is the timestamp and 2 the signature; the client header at
  // 0 is the same in both.
  ASSERT_EQ(nextSecond.size(), 3u);
  EXPECT_NE(nextSecond[1], first[1]);
  EXPECT_NE(nextSecond[2], first[2]);
}

TEST(SignWebResourceRequestAt, ReleasesEveryReferenceItTakes) {
  const RecordingRequestObjects request = MakeRecordingRequest();
  const Counts before = CountsOf(request);
  SignWebResourceRequestAt(request.Args.Get(), 0);
  EXPECT_EQ(request.Headers->Set.size(), 3u);
  EXPECT_EQ(CountsOf(request), before);
}

TEST(SignWebResourceRequestAt, TriesEveryHeaderEvenWhenTheWebViewRefusesThem) {
  const RecordingRequestObjects request = MakeRecordingRequest();
  // Every SetHeader now returns failure, and the signer must still attempt all three headers in
  // order and report success.
  request.Headers->SetHeaderResult = E_INVALIDARG;
  EXPECT_EQ(SignWebResourceRequestAt(request.Args.Get(), 0), S_OK);
  EXPECT_EQ(request.Headers->Set, ExpectedHeaders(0));
}

struct MissingObjectCase {
  const char* what;
  HandOut request;
  HandOut headers;
};

class MissingRequestObjectTest : public ::testing::TestWithParam<MissingObjectCase> {};

TEST_P(MissingRequestObjectTest, ReturnsSuccessWithoutHeadersAndReleasesWhatItGot) {
  // The request or the headers is missing. The counts must match their earlier values, since
  // whatever was handed out has to be released.
  const RecordingRequestObjects request = MakeRecordingRequest(GetParam().request, GetParam().headers);
  const Counts before = CountsOf(request);
  EXPECT_EQ(SignWebResourceRequestAt(request.Args.Get(), 0), S_OK) << GetParam().what;
  EXPECT_TRUE(request.Headers->Set.empty());
  EXPECT_EQ(CountsOf(request), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingRequestObjectTest,
                         ::testing::Values(MissingObjectCase{"get_Request fails", HandOut::Failure, HandOut::Object},
                                           MissingObjectCase{"get_Request gives null", HandOut::NullWithSuccess, HandOut::Object},
                                           MissingObjectCase{"get_Headers fails", HandOut::Object, HandOut::Failure},
                                           MissingObjectCase{"get_Headers gives null", HandOut::Object,
                                                             HandOut::NullWithSuccess}));

// With no event arguments there is nothing to sign, and the call still reports success.
TEST(SignWebResourceRequestAt, NullArgumentsAreIgnored) { EXPECT_EQ(SignWebResourceRequestAt(nullptr, 0), S_OK); }

TEST(ReadUnixClockTicks, AgreesWithTheRuntimeLibraryClock) {
  const std::int64_t before = static_cast<std::int64_t>(_time64(nullptr));
  const std::int64_t second = TimestampFromUnixTicks(ReadUnixClockTicks());
  const std::int64_t after = static_cast<std::int64_t>(_time64(nullptr));
  // One second of slack on each side allows for the reads not being simultaneous and for the two
  // clocks truncating differently.
  EXPECT_GE(second, before - 1);
  EXPECT_LE(second, after + 1);
}

TEST(OnWebResourceRequested, SignsAtTheCurrentSecondThroughTheHandlerObject) {
  const RecordingRequestObjects request = MakeRecordingRequest();
  const auto handler = WebResourceRequestedHandler::Create(&OnWebResourceRequested);
  ASSERT_TRUE(handler);
  const std::int64_t before = TimestampFromUnixTicks(ReadUnixClockTicks());
  // Goes through the handler object, which calls OnWebResourceRequested at the current clock; the
  // sender is passed as null.
  EXPECT_EQ(handler->Invoke(nullptr, request.Args.Get()), S_OK);
  const std::int64_t after = TimestampFromUnixTicks(ReadUnixClockTicks());

  const Headers& set = request.Headers->Set;
  ASSERT_EQ(set.size(), 3u);
  // The signed second is parsed back from the timestamp header and must lie between the readings
  // taken around Invoke.
  const std::int64_t second = std::stoll(std::string(set[1].second.begin(), set[1].second.end()));
  EXPECT_GE(second, before);
  EXPECT_LE(second, after);
  EXPECT_EQ(set, ExpectedHeaders(second));
}

}  // namespace
}  // namespace quarvelin
