// A small JSON reader and the escaping the journal writer needs. The stand-in
// reads its scenario with it and the tests read the journal back with it, so
// the tool carries no third-party parser.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvelin::standin {

class JsonValue {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };
  using Array = std::vector<JsonValue>;
  // Members keep their order of appearance; a repeated key keeps the last value
  // for Find but all appear in Members.
  using Members = std::vector<std::pair<std::string, JsonValue>>;

  JsonValue() = default;
  static JsonValue MakeBool(bool value);
  static JsonValue MakeNumber(double value);
  static JsonValue MakeString(std::string value);
  static JsonValue MakeArray(Array items);
  static JsonValue MakeObject(Members members);

  Kind ValueKind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool IsBool() const { return kind_ == Kind::Bool; }
  bool IsNumber() const { return kind_ == Kind::Number; }
  bool IsString() const { return kind_ == Kind::String; }
  bool IsArray() const { return kind_ == Kind::Array; }
  bool IsObject() const { return kind_ == Kind::Object; }

  bool AsBool(bool fallback = false) const { return kind_ == Kind::Bool ? bool_ : fallback; }
  double AsNumber(double fallback = 0) const { return kind_ == Kind::Number ? number_ : fallback; }
  const std::string& AsString() const { return string_; }  // empty unless a string
  const Array& AsArray() const { return array_; }          // empty unless an array
  const Members& AsMembers() const { return members_; }    // empty unless an object

  // The member named key of an object, or null when absent or not an object.
  const JsonValue* Find(std::string_view key) const;

 private:
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  double number_ = 0;
  std::string string_;
  Array array_;
  Members members_;
};

struct JsonParseResult {
  std::optional<JsonValue> Value;
  std::string Error;  // "<what> at offset <n>" when value is empty
};

// Parses one JSON text (RFC 8259; UTF-8; surrounding blanks allowed). \u escapes,
// surrogate pairs included, come out as UTF-8. Nesting deeper than 200 levels is
// refused rather than risking the stack.
JsonParseResult ParseJson(std::string_view text);

// The text between the quotes of a JSON string holding utf8: quotes,
// backslashes and control characters escaped; other bytes pass unchanged.
std::string EscapeJsonString(std::string_view utf8);
// The same, with the quotes.
std::string QuoteJsonString(std::string_view utf8);

}  // namespace quarvelin::standin
