/*
 * Exercises ParseJson and QuoteJsonString. A JsonParseResult holds either a Value tree or an Error
 * text. The tests read objects as ordered member lists and also read arrays, numbers, booleans,
 * null and strings. Malformed text must give no value and a non-empty error, deep nesting must be
 * refused, and quoting then parsing must return the text unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "standin/json.h"

namespace quarvelin::standin {
namespace {

TEST(StandInJson, ReadsNestedValuesInOrder) {
  const JsonParseResult parsed =
      ParseJson(R"( {"a": [1, -2.5e1, true, null], "b": {"c": "x\"y\\u00e9\ud83d\ude00"}, "a": 3} )");
  ASSERT_TRUE(parsed.Value) << parsed.Error;
  const JsonValue& root = *parsed.Value;
  // There are three members, not two: the repeated "a" stays in the member list, and Find returns
  // the later one.
  ASSERT_EQ(root.AsMembers().size(), 3u);
  EXPECT_EQ(root.AsMembers()[0].second.AsArray()[1].AsNumber(), -25);
  EXPECT_TRUE(root.AsMembers()[0].second.AsArray()[2].AsBool());
  EXPECT_TRUE(root.AsMembers()[0].second.AsArray()[3].IsNull());
  EXPECT_EQ(root.Find("b")->Find("c")->AsString(), "x\"y\\u00e9\xF0\x9F\x98\x80");
  EXPECT_EQ(root.Find("a")->AsNumber(), 3) << "a repeated key reads as its last value";
}

TEST(StandInJson, UnicodeEscapesBecomeUtf8) {
  const JsonParseResult parsed = ParseJson(R"("\u00e9\ud83d\ude00")");
  ASSERT_TRUE(parsed.Value);
  EXPECT_EQ(parsed.Value->AsString(), "\xC3\xA9\xF0\x9F\x98\x80");
}

class StandInJsonRejects : public ::testing::TestWithParam<const char*> {};

TEST_P(StandInJsonRejects, MalformedText) {
  const JsonParseResult parsed = ParseJson(GetParam());
  EXPECT_FALSE(parsed.Value);
  EXPECT_FALSE(parsed.Error.empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, StandInJsonRejects,
                         ::testing::Values("", "{", "{\"a\" 1}", "[1,]", "{\"a\":1,}", "01", "1.", "tru", "\"abc",
                                           "\"\\x\"", "\"\\ud800\"", "\"a\nb\"", "{} {}", "nul"));

TEST(StandInJson, RefusesDeepNestingInsteadOfOverflowing) {
  // The input has 100000 nested arrays, and the test requires only that the parser fail rather
  // than recurse that deep.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(ParseJson(deep).Value);
}

TEST(StandInJson, EscapedTextReadsBackUnchanged) {
  const std::string text = std::string("quote \" backslash \\ newline \n tab \t bell ") + '\x07' + " \xC3\xA9";
  const JsonParseResult parsed = ParseJson(QuoteJsonString(text));
  ASSERT_TRUE(parsed.Value) << parsed.Error;
  EXPECT_EQ(parsed.Value->AsString(), text);
}

}  // namespace
}  // namespace quarvelin::standin
