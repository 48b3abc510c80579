/*
 * Turns the raw bytes of an update manifest into an UpdateManifest, or into a one-line reason for
 * refusing it. The bytes go through the strict JSON parser first. A FieldReader then reads each
 * required field of the top-level object in a fixed order, checking its kind and range. It keeps
 * only the first problem it meets, and after that every later read returns nothing, so the reason
 * names the earliest fault. Any problem discards the whole manifest.
 */
#include "update/update_manifest.h"

#include <algorithm>

#include "config/app_constants.h"
#include "update/strict_json.h"

namespace quarvelin {

namespace {

// The largest whole number read: far past any size or second a manifest
// needs, and exact in every JSON reader (2^53).
constexpr std::uint64_t LargestWholeNumber = 9'007'199'254'740'992ull;

// A whole number written as JSON digits (no sign, fraction or exponent),
// at most LargestWholeNumber.
std::optional<std::uint64_t> WholeNumber(const JsonValue& value) {
  // Sixteen digits at most keeps the loop from overflowing: 9,999,999,999,999,999 still fits in 64
  // bits, and 2^53 itself has sixteen digits. A sign, a point or an exponent fails the digit test
  // below.
  if (value.Type != JsonValue::Kind::Number || value.Text.empty() || value.Text.size() > 16) return std::nullopt;
  std::uint64_t number = 0;
  for (const char c : value.Text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (number > LargestWholeNumber) return std::nullopt;
  return number;
}

// Upper-case hex is refused, so the text can be compared as plain characters with the hex of a
// computed digest.
bool IsLowerHexDigest(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Reads typed fields from one JSON object and holds the first problem found; once a problem is
// set, Field returns null at once, so each later read does nothing.
class FieldReader {
 public:
  explicit FieldReader(const JsonValue& object) : object_(object) {}
  const std::string& Problem() const { return problem_; }

  // kindName only words the problem, for example "the manifest's \"size\" is not a number".
  const JsonValue* Field(std::string_view name, JsonValue::Kind kind, std::string_view kindName) {
    if (!problem_.empty()) return nullptr;
    const JsonValue* value = object_.Find(name);
    if (value == nullptr) {
      problem_ = "the manifest has no " + Quoted(name);
      return nullptr;
    }
    if (value->Type != kind) {
      problem_ = "the manifest's " + Quoted(name) + " is not " + std::string(kindName);
      return nullptr;
    }
    return value;
  }

  const std::string* Text(std::string_view name) {
    const JsonValue* value = Field(name, JsonValue::Kind::String, "a string");
    return value ? &value->Text : nullptr;
  }

  // For example, rollout written as 150 with range 0..100 gives "the manifest's \"rollout\" is
  // 150, not a whole number from 0 to 100"; 1.5 or -1 fail the same way through WholeNumber.
  std::optional<std::uint64_t> Whole(std::string_view name, std::uint64_t low, std::uint64_t high) {
    const JsonValue* value = Field(name, JsonValue::Kind::Number, "a number");
    if (value == nullptr) return std::nullopt;
    const std::optional<std::uint64_t> number = WholeNumber(*value);
    if (!number || *number < low || *number > high) {
      Refuse("the manifest's " + Quoted(name) + " is " + value->Text + ", not a whole number from " +
             std::to_string(low) + " to " + std::to_string(high));
      return std::nullopt;
    }
    return number;
  }

  // A later refusal never replaces an earlier one, so the reported problem follows the order in
  // which ParseUpdateManifest reads the fields.
  void Refuse(std::string problem) {
    if (problem_.empty()) problem_ = std::move(problem);
  }

 private:
  const JsonValue& object_;
  std::string problem_;
};

}  // namespace

ManifestParse ParseUpdateManifest(std::string_view bytes) {
  ManifestParse result;
  const JsonParse json = ParseStrictJson(bytes);
  if (!json.Value) {
    result.Problem = "the manifest is not well-formed JSON: " + json.Problem;
    return result;
  }
  if (json.Value->Type != JsonValue::Kind::Object) {
    result.Problem = "the manifest is not a JSON object";
    return result;
  }
  FieldReader fields(*json.Value);
  UpdateManifest manifest;

  // A wrong product is still stored; only the recorded problem keeps this manifest from being
  // returned.
  if (const std::string* product = fields.Text("product")) {
    if (*product != UpdateProductName) {
      fields.Refuse("the manifest is for \"" + *product + "\", not \"" + std::string(UpdateProductName) + "\"");
    }
    manifest.Product = *product;
  }
  if (const std::string* version = fields.Text("version")) {
    const std::optional<FourPartVersion> parsed = ParseFourPartVersion(std::string_view(*version));
    if (!parsed) fields.Refuse("the manifest's \"version\" \"" + *version + "\" is not four numbers a.b.c.d (0..65535)");
    manifest.Version = parsed.value_or(FourPartVersion{});
  }
  if (const std::string* installer = fields.Text("installer")) {
    if (installer->empty()) fields.Refuse("the manifest's \"installer\" is empty");
    manifest.Installer = *installer;
  }
  // A missing or out-of-range size leaves 0, which is never returned, because the reader's problem
  // is then set.
  manifest.Size = fields.Whole("size", 1, MaxUpdateInstallerBytes).value_or(0);
  if (const std::string* digest = fields.Text("sha256")) {
    if (!IsLowerHexDigest(*digest)) fields.Refuse("the manifest's \"sha256\" is not 64 lower-case hex characters");
    manifest.Sha256 = *digest;
  }
  manifest.Rollout = static_cast<unsigned>(fields.Whole("rollout", 0, 100).value_or(0));
  // Each note must be a string under a non-empty language code, and the first bad member ends the
  // loop; an empty notes object is accepted.
  if (const JsonValue* notes = fields.Field("notes", JsonValue::Kind::Object, "an object")) {
    for (const auto& [language, text] : notes->Members) {
      if (language.empty() || text.Type != JsonValue::Kind::String) {
        fields.Refuse("the manifest's \"notes\" must map language codes to texts");
        break;
      }
      manifest.Notes.emplace_back(language, text.Text);
    }
  }
  // The 2^53 ceiling keeps the cast to a signed 64-bit value exact and never negative.
  manifest.Expires = static_cast<std::int64_t>(fields.Whole("expires", 0, LargestWholeNumber).value_or(0));

  if (!fields.Problem().empty()) {
    result.Problem = fields.Problem();
    return result;
  }
  result.Manifest = std::move(manifest);
  return result;
}

}  // namespace quarvelin
