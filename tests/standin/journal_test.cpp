/*
 * Checks that JsonObjectText writes one JSON object line whose text member, parsed back with
 * nlohmann::json, equals the expected text. Each TextCase pairs the bytes written with the bytes
 * that should read back, and the two differ only where the input is not UTF-8.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "standin/journal.h"

namespace quarvelin::standin {
namespace {

struct TextCase {
  const char* Name;
  std::string Written;
  std::string ReadBack;
};

class StandInJournalText : public ::testing::TestWithParam<TextCase> {};

// Whatever a page, a URI or a header holds, its journal line is JSON that
// reads back as the text written.
TEST_P(StandInJournalText, ReadsBackFromItsLine) {
  // The integer member after the text shows that escaping the text neither swallows nor breaks
  // what follows it.
  const std::string line =
      JsonObjectText().Text("text", std::string_view(GetParam().Written)).Integer("after", 7).Finish();
  // Parsing without exceptions gives a discarded value on bad input, so is_object fails and the
  // line is printed.
  const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << line;
  EXPECT_EQ(parsed.at("text"), GetParam().ReadBack) << line;
  EXPECT_EQ(parsed.at("after"), 7) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StandInJournalText,
    ::testing::Values(
        TextCase{"Plain", "startGame", "startGame"},
        TextCase{"QuotesAndBackslashes", "say \"hi\" \\ back", "say \"hi\" \\ back"},
        TextCase{"ControlCharacters", std::string("a\nb\tc\x07 d\0e", 10), std::string("a\nb\tc\x07 d\0e", 10)},
        TextCase{"Utf8", "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        TextCase{"NotUtf8", "a\xFF" "b", "a\xEF\xBF\xBD" "b"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quarvelin::standin
