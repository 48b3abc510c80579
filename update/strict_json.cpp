/*
 * Parses a whole text as one strict JSON value into a JsonValue tree. ParseStrictJson first
 * rejects any text that is not well-formed UTF-8, then hands the text to Reader, a
 * recursive-descent parser that moves a single byte cursor forward. ReadValue picks ReadObject,
 * ReadArray, ReadString, ReadNumber or Literal by the first byte, and containers call ReadValue
 * back for each member or item. Every step returns false at the first problem, after Fail has
 * recorded one message with the cursor's byte offset, and nothing after that is read. Run accepts
 * the value only when nothing but whitespace follows it.
 */
#include "update/strict_json.h"

#include <cstdint>
#include <functional>
#include <set>
#include <utility>

namespace quarvelin {

namespace {

// The length of the UTF-8 sequence at `at`, or 0 when it is not a
// well-formed one (RFC 3629: shortest form, no surrogates, at most U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at) {
  // Bytes are read as unsigned so that lead bytes at 0x80 and above compare as numbers above 0x7F
  // rather than as negative chars.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Only the second byte's range changes with the lead, and any later byte must be 0x80..0xBF. For
  // example, E0 80 80 is refused because 0x80 is below the raised low of 0xA0, and ED A0 80 is
  // refused because 0xA0 is above the lowered high of 0x9F.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before any byte past the end is read.
  if (at + length > bytes.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

// Encodes one code point, which callers keep at or below U+10FFFF and outside the surrogates. For
// example, U+00E9 takes the two-byte branch: 0xC0|3 and 0x80|0x29 give C3 A9.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Holds a non-owning view of the text, so the text must outlive the Reader. The cursor at_ only
// moves forward, except where a failure steps it back so that the offset points at the offending
// byte.
class Reader {
 public:
  Reader(std::string_view text, std::size_t maxDepth) : text_(text), maxDepth_(maxDepth) {}

  JsonParse Run() {
    JsonParse result;
    SkipWhitespace();
    JsonValue value;
    if (!ReadValue(value, 0)) {
      result.Problem = problem_;
      return result;
    }
    SkipWhitespace();
    if (at_ != text_.size()) {
      result.Problem = "unexpected text after the value at byte " + std::to_string(at_);
      return result;
    }
    result.Value = std::move(value);
    return result;
  }

 private:
  // Fail always returns false so callers can return its result directly. No step keeps reading
  // after a failure, so problem_ holds the first failure.
  bool Fail(const std::string& what) {
    problem_ = what + " at byte " + std::to_string(at_);
    return false;
  }
  bool AtEnd() const { return at_ >= text_.size(); }
  char Peek() const { return text_[at_]; }
  void SkipWhitespace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++at_;
  }
  // A shorter remainder, such as "tru" at the end of the text, comes back shorter from substr and
  // compares unequal, so it fails without reading past the end.
  bool Literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return Fail("unexpected text");
    at_ += word.size();
    return true;
  }

  // Depth counts containers: ReadValue hands depth+1 to ReadObject and ReadArray, which read their
  // members at that same depth. With the default of 16, the outermost object is depth 1, and a
  // 17th nested array or object fails.
  bool ReadValue(JsonValue& value, std::size_t depth) {
    if (AtEnd()) return Fail("the text ends where a value should be");
    switch (Peek()) {
      case '{':
        return ReadObject(value, depth + 1);
      case '[':
        return ReadArray(value, depth + 1);
      case '"':
        value.Type = JsonValue::Kind::String;
        return ReadString(value.Text);
      case 't':
        value.Type = JsonValue::Kind::Boolean;
        value.Boolean = true;
        return Literal("true");
      // For false, Boolean keeps its default of false.
      case 'f':
        value.Type = JsonValue::Kind::Boolean;
        return Literal("false");
      case 'n':
        value.Type = JsonValue::Kind::Null;
        return Literal("null");
      // Any other first byte is tried as a number, so stray text such as "x" or ".5" fails there
      // with "unexpected text".
      default:
        value.Type = JsonValue::Kind::Number;
        return ReadNumber(value.Text);
    }
  }

  bool ReadObject(JsonValue& value, std::size_t depth) {
    if (depth > maxDepth_) return Fail("nested deeper than " + std::to_string(maxDepth_) + " levels");
    value.Type = JsonValue::Kind::Object;
    // Names seen so far in this object only; the same name in a nested object is a separate set
    // and is allowed.
    std::set<std::string, std::less<>> names;
    ++at_;
    SkipWhitespace();
    if (!AtEnd() && Peek() == '}') {
      ++at_;
      return true;
    }
    while (true) {
      SkipWhitespace();
      if (AtEnd() || Peek() != '"') return Fail("a member name should be here");
      std::string name;
      const std::size_t nameAt = at_;
      if (!ReadString(name)) return false;
      if (!names.insert(name).second) {
        // The cursor goes back to the repeated name's opening quote, so the reported offset marks
        // where the duplicate starts rather than where its string ended.
        at_ = nameAt;
        return Fail("the member \"" + name + "\" appears twice");
      }
      SkipWhitespace();
      if (AtEnd() || Peek() != ':') return Fail("':' should follow a member name");
      ++at_;
      SkipWhitespace();
      JsonValue member;
      if (!ReadValue(member, depth)) return false;
      value.Members.push_back(JsonMember{std::move(name), std::move(member)});
      SkipWhitespace();
      if (AtEnd()) return Fail("the object is not closed");
      if (Peek() == '}') {
        ++at_;
        return true;
      }
      if (Peek() != ',') return Fail("',' or '}' should be here");
      ++at_;
    }
  }

  bool ReadArray(JsonValue& value, std::size_t depth) {
    if (depth > maxDepth_) return Fail("nested deeper than " + std::to_string(maxDepth_) + " levels");
    value.Type = JsonValue::Kind::Array;
    ++at_;
    SkipWhitespace();
    if (!AtEnd() && Peek() == ']') {
      ++at_;
      return true;
    }
    while (true) {
      SkipWhitespace();
      JsonValue item;
      if (!ReadValue(item, depth)) return false;
      value.Items.push_back(std::move(item));
      SkipWhitespace();
      if (AtEnd()) return Fail("the array is not closed");
      if (Peek() == ']') {
        ++at_;
        return true;
      }
      if (Peek() != ',') return Fail("',' or ']' should be here");
      ++at_;
    }
  }

  bool ReadHex4(std::uint32_t& code) {
    // The length is checked before the loop, so the four reads never run past the text.
    if (at_ + 4 > text_.size()) return Fail("a \\u escape is cut short");
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        // Stepping back makes the reported offset point at the bad character itself.
        --at_;
        return Fail("a \\u escape has a character that is not a hex digit");
      }
    }
    return true;
  }

  bool ReadEscape(std::string& out) {
    if (AtEnd()) return Fail("the text ends inside an escape");
    const char c = text_[at_++];
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default:
        --at_;
        return Fail("an unknown escape");
    }
    std::uint32_t code = 0;
    if (!ReadHex4(code)) return false;
    // A low surrogate with no high one before it encodes no code point, so it is refused.
    if (code >= 0xDC00 && code <= 0xDFFF) return Fail("a \\u escape is a lone low surrogate");
    if (code >= 0xD800 && code <= 0xDBFF) {
      std::uint32_t low = 0;
      if (text_.substr(at_, 2) != "\\u") return Fail("a high surrogate escape has no low surrogate after it");
      at_ += 2;
      if (!ReadHex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return Fail("a high surrogate escape has no low surrogate after it");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(out, code);
    return true;
  }

  bool ReadString(std::string& out) {
    ++at_;  // the opening quote
    while (true) {
      if (AtEnd()) return Fail("the string is not closed");
      const unsigned char c = static_cast<unsigned char>(Peek());
      if (c == '"') {
        ++at_;
        return true;
      }
      // Raw bytes below 0x20 must be escaped inside JSON strings, so a tab or newline written as
      // is fails here.
      if (c < 0x20) return Fail("a control character inside a string");
      if (c == '\\') {
        ++at_;
        if (!ReadEscape(out)) return false;
        continue;
      }
      // Unescaped bytes are copied one whole UTF-8 sequence at a time, so a multibyte character is
      // never split.
      const std::size_t length = Utf8SequenceLength(text_, at_);
      if (length == 0) return Fail("invalid UTF-8");
      out.append(text_.substr(at_, length));
      at_ += length;
    }
  }

  // Follows the JSON number grammar and keeps the text exactly as written, with no conversion.
  // "-0.5e+3" is accepted. "01", "1." and "1e" fail, and "-" alone fails because no digit follows
  // the sign.
  bool ReadNumber(std::string& out) {
    const std::size_t start = at_;
    const auto digit = [&] { return !AtEnd() && Peek() >= '0' && Peek() <= '9'; };
    if (!AtEnd() && Peek() == '-') ++at_;
    if (!digit()) return Fail("unexpected text");
    // Peek cannot run past the end here, because digit() has just confirmed a byte.
    if (Peek() == '0') {
      ++at_;
      if (digit()) return Fail("a number with a leading zero");
    } else {
      while (digit()) ++at_;
    }
    if (!AtEnd() && Peek() == '.') {
      ++at_;
      if (!digit()) return Fail("a number without digits after its point");
      while (digit()) ++at_;
    }
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
      ++at_;
      if (!AtEnd() && (Peek() == '+' || Peek() == '-')) ++at_;
      if (!digit()) return Fail("a number without digits in its exponent");
      while (digit()) ++at_;
    }
    out.assign(text_.substr(start, at_ - start));
    return true;
  }

  std::string_view text_;
  std::size_t maxDepth_;
  std::size_t at_ = 0;
  std::string problem_;
};

}  // namespace

// Searches the members linearly in written order. The parser refuses duplicate names, so a parsed
// object has at most one match. A parsed value of any other kind has no Members, so the result is
// null.
const JsonValue* JsonValue::Find(std::string_view name) const {
  for (const auto& [memberName, member] : Members) {
    if (memberName == name) return &member;
  }
  return nullptr;
}

// Walks the bytes one sequence at a time; an empty text counts as valid.
bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = Utf8SequenceLength(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

JsonParse ParseStrictJson(std::string_view utf8, std::size_t maxDepth) {
  if (!IsValidUtf8(utf8)) return JsonParse{std::nullopt, "the text is not valid UTF-8"};
  // A byte order mark is not JSON (RFC 8259 lets parsers refuse it).
  return Reader(utf8, maxDepth).Run();
}

}  // namespace quarvelin
