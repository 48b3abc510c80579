/*
 * Parameterized tests check that ParseHttpsUrl either splits an https URL into host, port, path
 * and origin or refuses it, and that CrashUploadsAllowed combines a machine and a user policy
 * value. Each table row is one case.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "crash/crash_upload.h"

namespace quarvelin {
namespace {

// Expected results for one URL; when Valid is false the other fields are null or zero and are
// never read.
struct UrlCase {
  const wchar_t* Url;
  bool Valid;
  const wchar_t* Host;
  std::uint16_t Port;
  const wchar_t* Path;
  const wchar_t* Origin;
};
class CrashReportUrl : public testing::TestWithParam<UrlCase> {};
TEST_P(CrashReportUrl, IsSplitForWinHttpOrRefused) {
  const UrlCase& c = GetParam();
  const std::optional<HttpsUrl> url = ParseHttpsUrl(c.Url);
  // ASSERT rather than EXPECT, so an unexpected empty optional stops the test before the
  // dereferences below.
  ASSERT_EQ(url.has_value(), c.Valid);
  if (!c.Valid) return;
  EXPECT_EQ(url->Host, c.Host);
  EXPECT_EQ(url->Port, c.Port);
  EXPECT_EQ(url->Path, c.Path);
  EXPECT_EQ(url->Origin, c.Origin);
}
// The rows show that scheme and host are lowercased, port 443 is the default and is dropped from
// Origin while 8443 is kept, and a missing path becomes "/". They also show refusal of http, user
// info, an empty host, port 0, 65536 or empty, and a space in the host.
INSTANTIATE_TEST_SUITE_P(
    Urls, CrashReportUrl,
    testing::Values(
        UrlCase{L"https://play.quarvelin.example/crash-reports", true, L"play.quarvelin.example", 443,
                L"/crash-reports", L"https://play.quarvelin.example"},
        UrlCase{L"HTTPS://Play.Quarvelin.Example:8443/a/b?x=1", true, L"play.quarvelin.example", 8443, L"/a/b?x=1",
                L"https://play.quarvelin.example:8443"},
        UrlCase{L"https://localhost:443", true, L"localhost", 443, L"/", L"https://localhost"},
        UrlCase{L"http://play.quarvelin.example/crash-reports", false, nullptr, 0, nullptr, nullptr},
        UrlCase{L"https://user@play.quarvelin.example/", false, nullptr, 0, nullptr, nullptr},
        UrlCase{L"https:///crash-reports", false, nullptr, 0, nullptr, nullptr},
        UrlCase{L"https://host:0/", false, nullptr, 0, nullptr, nullptr},
        UrlCase{L"https://host:65536/", false, nullptr, 0, nullptr, nullptr},
        UrlCase{L"https://host:/", false, nullptr, 0, nullptr, nullptr},
        UrlCase{L"https://ho st/", false, nullptr, 0, nullptr, nullptr}));

// An empty optional stands for no value set in that root.
struct PolicyCase {
  std::optional<DWORD> Machine;
  std::optional<DWORD> User;
  bool Allowed;
};
class CrashReportsPolicy : public testing::TestWithParam<PolicyCase> {};
TEST_P(CrashReportsPolicy, ZeroInEitherRootTurnsUploadsOff) {
  EXPECT_EQ(CrashUploadsAllowed(GetParam().Machine, GetParam().User), GetParam().Allowed);
}
// In the rows, a zero in either root turns uploads off even when the other root holds 1, while
// absent or nonzero values leave them allowed.
INSTANTIATE_TEST_SUITE_P(Values, CrashReportsPolicy,
                         testing::Values(PolicyCase{std::nullopt, std::nullopt, true},
                                         PolicyCase{1, std::nullopt, true}, PolicyCase{std::nullopt, 1, true},
                                         PolicyCase{0, std::nullopt, false}, PolicyCase{std::nullopt, 0, false},
                                         PolicyCase{0, 1, false}, PolicyCase{1, 0, false}));

}  // namespace
}  // namespace quarvelin
