// A small, strict JSON reader for the update manifest: the shell takes no
// third-party JSON library. Strict means RFC 8259 and nothing more (no
// comments, no trailing commas, no single quotes, no NaN), valid UTF-8 only
// (no overlong forms, no surrogates, no lone \u escapes of surrogates), no
// duplicate member names (two parsers could read such an object differently),
// nothing after the value but whitespace, and a limit on nesting.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvelin {

// A named member of an object. Its own type, not a std::pair: a pair that
// holds the very value type it is a member of is not complete where the
// standard library's traits look at it, and some compilers refuse that.
struct JsonMember;

struct JsonValue {
  enum class Kind { Null, Boolean, Number, String, Array, Object };
  Kind Type = Kind::Null;
  bool Boolean = false;
  std::string Text;  // a String's UTF-8 value, or a Number exactly as written
  std::vector<JsonValue> Items;
  std::vector<JsonMember> Members;  // in the order written

  // The member of an Object with that name, or null.
  const JsonValue* Find(std::string_view name) const;
};

struct JsonMember {
  std::string Name;
  JsonValue Value;
};

struct JsonParse {
  std::optional<JsonValue> Value;
  std::string Problem;  // why not, with the byte offset, when Value is empty
};

inline constexpr std::size_t DefaultJsonMaxDepth = 16;
JsonParse ParseStrictJson(std::string_view utf8, std::size_t maxDepth = DefaultJsonMaxDepth);

// Whether the bytes are well-formed UTF-8 (RFC 3629).
bool IsValidUtf8(std::string_view bytes);

}  // namespace quarvelin
