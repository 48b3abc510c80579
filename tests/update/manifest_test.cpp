/*
 * Tests the update manifest reader, and the strict JSON reader beneath it, using text built from
 * one known-good manifest. Manifest() rebuilds that manifest with a field swapped, added or left
 * out, so each case differs from an accepted input in one place. Cases() gathers accepted inputs,
 * one refusal per missing field, wrong-typed or out-of-range values, and malformed JSON. The
 * parameterized test checks that each case is accepted or refused as expected and that a refusal's
 * reason contains an expected fragment. Two more tests pin the JSON reader's nesting limit and how
 * it decodes escapes.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "update/strict_json.h"
#include "update/update_manifest.h"

namespace quarvelin {
namespace {

// 64 lower-case hex characters, the one spelling "sha256" takes: the cases below refuse the same
// digest with upper-case letters or with 63 characters.
constexpr const char* Digest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A manifest from the good one's fields: `replace` swaps a field's raw JSON
// value (or adds a field), `drop` leaves one out.
std::string Manifest(std::vector<std::pair<std::string, std::string>> replace = {}, const std::string& drop = "") {
  // Output order follows this list. A replaced field keeps its place, and a name not found here is
  // appended after "expires".
  std::vector<std::pair<std::string, std::string>> fields = {
      {"product", "\"Quarvelin\""},
      {"version", "\"1.2.3.4\""},
      {"installer", "\"QuarvelinSetup-1.2.3.4.exe\""},
      {"size", "1234"},
      {"sha256", std::string("\"") + Digest + "\""},
      {"rollout", "50"},
      {"notes", "{\"en\":\"Faster start-up\",\"pl\":\"Szybszy start \\u0105 \xc5\xbc\"}"},
      {"expires", "1900000000"}};
  for (auto& [name, value] : replace) {
    bool found = false;
    for (auto& field : fields) {
      if (field.first == name) {
        field.second = value;
        found = true;
      }
    }
    if (!found) fields.emplace_back(name, value);
  }
  // A comma is written only when something already follows the opening brace, which is what size()
  // > 1 tests. Because it checks the text rather than the loop index, dropping the first field
  // still leaves no leading comma.
  std::string text = "{";
  for (const auto& [name, value] : fields) {
    // Dropping happens after replacement, so a name added through `replace` can also be left out.
    if (name == drop) continue;
    if (text.size() > 1) text += ",";
    text += "\"" + name + "\":" + value;
  }
  return text + "}";
}

TEST(UpdateManifest, ReadsEveryFieldOfAGoodManifest) {
  const ManifestParse parsed = ParseUpdateManifest(Manifest());
  ASSERT_TRUE(parsed.Manifest) << parsed.Problem;
  const UpdateManifest& m = *parsed.Manifest;
  EXPECT_EQ(m.Product, "Quarvelin");
  EXPECT_EQ(m.Version, (FourPartVersion{{1, 2, 3, 4}}));
  EXPECT_EQ(m.Installer, "QuarvelinSetup-1.2.3.4.exe");
  EXPECT_EQ(m.Size, 1234u);
  EXPECT_EQ(m.Sha256, Digest);
  EXPECT_EQ(m.Rollout, 50u);
  // Notes keep the member order of the JSON object: "en" comes first, then "pl".
  ASSERT_EQ(m.Notes.size(), 2u);
  EXPECT_EQ(m.Notes[0], (std::pair<std::string, std::string>{"en", "Faster start-up"}));
  EXPECT_EQ(m.Notes[1].second, "Szybszy start \xc4\x85 \xc5\xbc");  // the escape and the raw UTF-8 alike
  EXPECT_EQ(m.Expires, 1900000000);
}

// Problem is only looked at when Accepted is false; accepted cases carry "".
struct ManifestCase {
  const char* Name;
  std::string Text;
  bool Accepted;
  const char* Problem;  // a part of the reason
};
// Makes gtest print the case's name instead of the struct's bytes when a case fails.
void PrintTo(const ManifestCase& c, std::ostream* out) { *out << c.Name; }

class ManifestReading : public testing::TestWithParam<ManifestCase> {};
TEST_P(ManifestReading, AcceptsOnlyAWellFormedObjectWithEveryField) {
  const ManifestCase& c = GetParam();
  const ManifestParse parsed = ParseUpdateManifest(c.Text);
  EXPECT_EQ(parsed.Manifest.has_value(), c.Accepted) << parsed.Problem;
  if (!c.Accepted) {
    // This is a substring search, so a case names only the telling part of a reason, not its full
    // wording.
    EXPECT_NE(parsed.Problem.find(c.Problem), std::string::npos) << "the reason was: " << parsed.Problem;
  }
}

std::vector<ManifestCase> Cases() {
  std::vector<ManifestCase> cases = {
      {"good", Manifest(), true, ""},
      {"good with whitespace around and inside", " \n\t" + Manifest() + "\r\n ", true, ""},
      {"a field this version does not know", Manifest({{"channel", "{\"a\":[1,2,true,null,-1.5e3]}"}}), true, ""},
      {"empty notes", Manifest({{"notes", "{}"}}), true, ""},
      {"rollout 0", Manifest({{"rollout", "0"}}), true, ""},
      {"rollout 100", Manifest({{"rollout", "100"}}), true, ""},
  };
  // One refusal for each of the eight fields. Every missing-field reason is expected to contain
  // "has no".
  for (const char* field : {"product", "version", "installer", "size", "sha256", "rollout", "notes", "expires"}) {
    cases.push_back({field, Manifest({}, field), false, "has no"});
  }
  // Each tuple puts one raw JSON value in place of the good one. For example, 1073741825 is 2^30 +
  // 1, and a value beyond 64 bits must be refused the same way as a small out-of-range one.
  const std::vector<std::tuple<const char*, const char*, const char*, const char*>> wrong = {
      // name, field, raw value, reason part
      {"product a number", "product", "1", "\"product\" is not a string"},
      {"product another", "product", "\"Other\"", "not \"Quarvelin\""},
      {"version a number", "version", "1234", "\"version\" is not a string"},
      {"version three parts", "version", "\"1.2.3\"", "not four numbers"},
      {"version part over 65535", "version", "\"1.2.3.65536\"", "not four numbers"},
      {"installer null", "installer", "null", "\"installer\" is not a string"},
      {"installer empty", "installer", "\"\"", "\"installer\" is empty"},
      {"size a string", "size", "\"1234\"", "\"size\" is not a number"},
      {"size zero", "size", "0", "not a whole number"},
      {"size negative", "size", "-1", "not a whole number"},
      {"size a fraction", "size", "1234.5", "not a whole number"},
      {"size an exponent", "size", "1e3", "not a whole number"},
      {"size over the limit", "size", "1073741825", "not a whole number"},
      {"size huge", "size", "123456789012345678901234567890", "not a whole number"},
      {"sha256 a number", "sha256", "123", "\"sha256\" is not a string"},
      {"sha256 upper case", "sha256", "\"0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef\"", "64 lower-case"},
      {"sha256 63 characters", "sha256", "\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde\"", "64 lower-case"},
      {"rollout a string", "rollout", "\"50\"", "\"rollout\" is not a number"},
      {"rollout 101", "rollout", "101", "not a whole number from 0 to 100"},
      {"rollout negative", "rollout", "-1", "not a whole number from 0 to 100"},
      {"notes a string", "notes", "\"text\"", "\"notes\" is not an object"},
      {"notes a number inside", "notes", "{\"en\":1}", "language codes to texts"},
      {"notes an empty code", "notes", "{\"\":\"x\"}", "language codes to texts"},
      {"expires a string", "expires", "\"1900000000\"", "\"expires\" is not a number"},
      {"expires true", "expires", "true", "\"expires\" is not a number"},
      {"expires negative", "expires", "-5", "not a whole number"},
      {"expires a fraction", "expires", "1900000000.5", "not a whole number"},
  };
  // The field is replaced, not appended, because each listed name already exists in the good
  // manifest.
  for (const auto& [name, field, value, reason] : wrong) {
    cases.push_back({name, Manifest({{field, value}}), false, reason});
  }
  const std::string good = Manifest();
  // These are whole texts rather than single fields. The trailing-comma case cuts the final brace
  // and adds ",}", so the reader meets "}" where a member name must follow the comma.
  const std::vector<std::tuple<const char*, std::string, const char*>> malformed = {
      {"trailing garbage", good + "x", "after the value"},
      {"a second object after it", good + "{}", "after the value"},
      {"an array", "[" + good + "]", "not a JSON object"},
      {"a string", "\"Quarvelin\"", "not a JSON object"},
      {"a number", "42", "not a JSON object"},
      {"null", "null", "not a JSON object"},
      {"nothing", "", "ends where a value"},
      {"only whitespace", "  \n", "ends where a value"},
      {"a byte order mark first", "\xEF\xBB\xBF" + good, "not well-formed"},
      {"invalid UTF-8", Manifest({{"notes", "{\"en\":\"\xC3\x28\"}"}}), "not valid UTF-8"},
      {"an overlong UTF-8 form", Manifest({{"notes", "{\"en\":\"\xC0\xAF\"}"}}), "not valid UTF-8"},
      {"a UTF-8 surrogate", Manifest({{"notes", "{\"en\":\"\xED\xA0\x80\"}"}}), "not valid UTF-8"},
      {"UTF-8 cut short", Manifest({{"notes", "{\"en\":\"\xE2\x82\"}"}}), "not valid UTF-8"},
      {"a lone surrogate escape", Manifest({{"notes", "{\"en\":\"\\uD800\"}"}}), "surrogate"},
      {"a lone low surrogate escape", Manifest({{"notes", "{\"en\":\"\\uDC00x\"}"}}), "surrogate"},
      {"a duplicate member", Manifest({{"version", "\"1.2.3.4\",\"version\":\"9.9.9.9\""}}), "appears twice"},
      {"a trailing comma", good.substr(0, good.size() - 1) + ",}", "member name"},
      {"a comment", "/* x */" + good, "not well-formed"},
      {"single quotes", Manifest({{"installer", "'x.exe'"}}), "not well-formed"},
      {"a leading zero", Manifest({{"size", "01234"}}), "leading zero"},
      {"a raw control character", Manifest({{"installer", "\"a\tb\""}}), "control character"},
      {"an unknown escape", Manifest({{"installer", "\"a\\qb\""}}), "unknown escape"},
      {"NaN", Manifest({{"size", "NaN"}}), "not well-formed"},
      {"an unclosed object", good.substr(0, good.size() - 1), "not closed"},
      {"deep nesting", Manifest({{"channel", std::string(200, '[') + std::string(200, ']')}}), "nested deeper"},
  };
  // Every malformed text is expected to be refused.
  for (const auto& [name, text, reason] : malformed) cases.push_back({name, text, false, reason});
  return cases;
}
// gtest names may hold only letters, digits and underscores, so every other character becomes '_'.
// The unsigned char cast keeps std::isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Manifests, ManifestReading, testing::ValuesIn(Cases()), [](const auto& info) {
  std::string name = info.param.Name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

TEST(StrictJson, AcceptsNestingUpToItsLimitAndNotBeyond) {
  // For example, nested(2) is "[[]]": depth arrays, each holding the next.
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // Exactly the limit is accepted, and one level more is refused with the "nested deeper" reason.
  EXPECT_TRUE(ParseStrictJson(nested(DefaultJsonMaxDepth)).Value);
  const JsonParse tooDeep = ParseStrictJson(nested(DefaultJsonMaxDepth + 1));
  EXPECT_FALSE(tooDeep.Value);
  EXPECT_NE(tooDeep.Problem.find("nested deeper"), std::string::npos) << tooDeep.Problem;
  // A bomb far deeper than the stack would take is refused the same way.
  EXPECT_FALSE(ParseStrictJson(nested(1'000'000)).Value);
}

TEST(StrictJson, DecodesEscapesIntoUtf8) {
  const JsonParse parsed = ParseStrictJson(R"(["\u0041\u00e9\u20ac\ud83d\ude00\n\"\\\/"])");
  ASSERT_TRUE(parsed.Value) << parsed.Problem;
  EXPECT_EQ(parsed.Value->Items.at(0).Text, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n\"\\/");
}

}  // namespace
}  // namespace quarvelin
