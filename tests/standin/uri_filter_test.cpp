/*
 * Parameterised tests for two helpers: MatchesUriFilter, which matches a whole URI against a
 * pattern where * stands for any run of characters, and CanonicalUri, which rewrites a URI into
 * the form the web view reports.
 */
#include <gtest/gtest.h>

#include "standin/uri_filter.h"

namespace quarvelin::standin {
namespace {

struct FilterCase {
  const wchar_t* Pattern;
  const wchar_t* Uri;
  bool Matches;
};

class StandInUriFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(StandInUriFilter, Matches) {
  EXPECT_EQ(MatchesUriFilter(GetParam().Pattern, GetParam().Uri), GetParam().Matches)
      << "pattern " << GetParam().Pattern << " uri " << GetParam().Uri;
}

// Matching covers the whole string and is case-sensitive. A star also matches nothing, so "*"
// accepts the empty URI, while "exact" rejects a longer URI and a host missing its slash fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandInUriFilter,
    ::testing::Values(FilterCase{L"https://play.quarvelin.example/*", L"https://play.quarvelin.example/", true},
                      FilterCase{L"https://play.quarvelin.example/*", L"https://play.quarvelin.example/a/b.js?x=1", true},
                      FilterCase{L"https://play.quarvelin.example/*", L"https://play.quarvelin.example", false},
                      FilterCase{L"https://play.quarvelin.example/*", L"https://play.quarvelin.example.evil/x", false},
                      FilterCase{L"https://play.quarvelin.example/*", L"https://PLAY.quarvelin.example/", false},
                      FilterCase{L"https://play.quarvelin.example/*", L"about:blank", false},
                      FilterCase{L"*", L"anything", true}, FilterCase{L"*", L"", true},
                      FilterCase{L"*.js", L"https://a/b.js", true}, FilterCase{L"*.js", L"https://a/b.json", false},
                      FilterCase{L"https://*/x/*", L"https://host/y/x/z", true},
                      FilterCase{L"a*b*c", L"aXbYbZc", true}, FilterCase{L"a*b*c", L"aXcYb", false},
                      FilterCase{L"exact", L"exact", true}, FilterCase{L"exact", L"exactly", false}));

// There are 20000 'a' characters and eight stars, but no b, so the match must fail. The test also
// expects it to finish promptly despite the many ways the stars could split the text.
TEST(StandInUriFilter, ManyStarsOnALongMissStayFast) {
  const std::wstring uri(20000, L'a');
  EXPECT_FALSE(MatchesUriFilter(L"*a*a*a*a*a*a*a*b", uri));
}

}  // namespace
}  // namespace quarvelin::standin

#include "standin/uri_canonical.h"

namespace quarvelin::standin {
namespace {

struct CanonicalCase {
  const wchar_t* Given;
  const wchar_t* Canonical;
};

class StandInCanonicalUri : public ::testing::TestWithParam<CanonicalCase> {};

TEST_P(StandInCanonicalUri, IsWhatTheWebViewReports) {
  EXPECT_EQ(CanonicalUri(GetParam().Given), GetParam().Canonical);
}

// The scheme and host are lowercased while path and user info keep their case, and an empty path
// gains a slash before any query or fragment. Non-hierarchical URIs, a host-only file URI,
// non-URIs and the empty string come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandInCanonicalUri,
    ::testing::Values(CanonicalCase{L"https://play.quarvelin.example", L"https://play.quarvelin.example/"},
                      CanonicalCase{L"HTTPS://Play.Quarvelin.Example/Path", L"https://play.quarvelin.example/Path"},
                      CanonicalCase{L"https://host?q=1", L"https://host/?q=1"},
                      CanonicalCase{L"https://host#top", L"https://host/#top"},
                      CanonicalCase{L"https://User@Host:8443", L"https://User@host:8443/"},
                      CanonicalCase{L"https://host/a/", L"https://host/a/"},
                      CanonicalCase{L"about:blank", L"about:blank"},
                      CanonicalCase{L"data:text/html,<p>Hi</p>", L"data:text/html,<p>Hi</p>"},
                      CanonicalCase{L"file://server", L"file://server"},
                      CanonicalCase{L"not a uri", L"not a uri"}, CanonicalCase{L"", L""}));

}  // namespace
}  // namespace quarvelin::standin
