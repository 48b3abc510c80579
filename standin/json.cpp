/*
 * Parses one JSON text with a recursive-descent parser over a string_view, and escapes strings for
 * writing it back out. Run skips blanks, parses a single value, then requires that only blanks
 * remain. ParseValue dispatches on the next character to the object, array, string, literal and
 * number readers, which advance the shared position_ and recurse with a depth count. The first
 * failure stored by Fail becomes the error, reported with the offset where parsing stopped.
 * JsonValue's factories build the results, and ParseJson creates a fresh Parser for each call, so
 * calls share no state.
 */
#include "standin/json.h"

#include <cstdio>
#include <cstdlib>

namespace quarvelin::standin {

// Each factory sets kind_ and only the matching payload; the other fields keep their defaults,
// which is why the As accessors return empty or fallback values for any other kind.
JsonValue JsonValue::MakeBool(bool value) {
  JsonValue v;
  v.kind_ = Kind::Bool;
  v.bool_ = value;
  return v;
}

JsonValue JsonValue::MakeNumber(double value) {
  JsonValue v;
  v.kind_ = Kind::Number;
  v.number_ = value;
  return v;
}

JsonValue JsonValue::MakeString(std::string value) {
  JsonValue v;
  v.kind_ = Kind::String;
  v.string_ = std::move(value);
  return v;
}

JsonValue JsonValue::MakeArray(Array items) {
  JsonValue v;
  v.kind_ = Kind::Array;
  v.array_ = std::move(items);
  return v;
}

JsonValue JsonValue::MakeObject(Members members) {
  JsonValue v;
  v.kind_ = Kind::Object;
  v.members_ = std::move(members);
  return v;
}

// Scans every member without stopping early, so with a repeated key the last match wins; a value
// that is not an object has no members and returns null.
const JsonValue* JsonValue::Find(std::string_view key) const {
  const JsonValue* found = nullptr;
  for (const auto& member : members_) {
    if (member.first == key) found = &member.second;
  }
  return found;
}

namespace {

// The top value is at depth 0 and each container level adds one, so 201 nested containers still
// parse and a value at depth 201 is refused.
constexpr int MaxDepth = 200;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  JsonParseResult Run() {
    JsonParseResult result;
    SkipBlanks();
    JsonValue value;
    if (!ParseValue(value, 0)) {
      // error_ holds the innermost cause, because later Fail calls made on the way back up the
      // recursion do not overwrite it.
      result.Error = error_ + " at offset " + std::to_string(position_);
      return result;
    }
    SkipBlanks();
    if (position_ != text_.size()) {
      result.Error = "unexpected text after the value at offset " + std::to_string(position_);
      return result;
    }
    result.Value = std::move(value);
    return result;
  }

 private:
  // Always returns false so callers can write "return Fail(...)"; only the first message is kept.
  bool Fail(const char* what) {
    if (error_.empty()) error_ = what;
    return false;
  }

  bool AtEnd() const { return position_ >= text_.size(); }
  // At the end, '\0' matches no expected character, so a truncated text falls into the callers'
  // "expected ..." failures instead of reading past the view.
  char Peek() const { return AtEnd() ? '\0' : text_[position_]; }

  void SkipBlanks() {
    while (!AtEnd()) {
      const char c = text_[position_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++position_;
    }
  }

  bool Literal(std::string_view word) {
    // substr clamps at the end of the text, so a cut-off word such as "tru" compares unequal and
    // fails.
    if (text_.substr(position_, word.size()) != word) return Fail("unknown literal");
    position_ += word.size();
    return true;
  }

  bool ParseValue(JsonValue& out, int depth) {
    if (depth > MaxDepth) return Fail("nesting too deep");
    SkipBlanks();
    // Literals are chosen by their first letter alone; Literal checks the rest, so "nul" fails as
    // "unknown literal".
    switch (Peek()) {
      case '{':
        return ParseObject(out, depth);
      case '[':
        return ParseArray(out, depth);
      case '"': {
        std::string text;
        if (!ParseString(text)) return false;
        out = JsonValue::MakeString(std::move(text));
        return true;
      }
      case 't':
        if (!Literal("true")) return false;
        out = JsonValue::MakeBool(true);
        return true;
      case 'f':
        if (!Literal("false")) return false;
        out = JsonValue::MakeBool(false);
        return true;
      case 'n':
        if (!Literal("null")) return false;
        out = JsonValue();
        return true;
      default:
        return ParseNumber(out);
    }
  }

  bool ParseObject(JsonValue& out, int depth) {
    // Only reached on '{', so the brace is consumed unchecked; the empty-object case is handled
    // first because the loop below demands a member name after every ',' and so rejects a trailing
    // comma.
    ++position_;  // {
    JsonValue::Members members;
    SkipBlanks();
    if (Peek() == '}') {
      ++position_;
      out = JsonValue::MakeObject(std::move(members));
      return true;
    }
    for (;;) {
      SkipBlanks();
      if (Peek() != '"') return Fail("expected a member name");
      std::string key;
      if (!ParseString(key)) return false;
      SkipBlanks();
      if (Peek() != ':') return Fail("expected ':'");
      ++position_;
      JsonValue value;
      if (!ParseValue(value, depth + 1)) return false;
      // Every member is appended in order, duplicates included; Find later resolves them.
      members.emplace_back(std::move(key), std::move(value));
      SkipBlanks();
      if (Peek() == ',') {
        ++position_;
        continue;
      }
      if (Peek() == '}') {
        ++position_;
        out = JsonValue::MakeObject(std::move(members));
        return true;
      }
      return Fail("expected ',' or '}'");
    }
  }

  bool ParseArray(JsonValue& out, int depth) {
    // As with objects, "[1,]" is rejected: after the comma, ']' reaches ParseNumber and fails with
    // "expected a value".
    ++position_;  // [
    JsonValue::Array items;
    SkipBlanks();
    if (Peek() == ']') {
      ++position_;
      out = JsonValue::MakeArray(std::move(items));
      return true;
    }
    for (;;) {
      JsonValue value;
      if (!ParseValue(value, depth + 1)) return false;
      items.push_back(std::move(value));
      SkipBlanks();
      if (Peek() == ',') {
        ++position_;
        continue;
      }
      if (Peek() == ']') {
        ++position_;
        out = JsonValue::MakeArray(std::move(items));
        return true;
      }
      return Fail("expected ',' or ']'");
    }
  }

  // Checks the JSON number grammar before converting. A lone leading zero is consumed by itself,
  // so "01" reads 0 and then fails on the stray "1" as trailing text or a missing ',' in a
  // container.
  bool ParseNumber(JsonValue& out) {
    const std::size_t start = position_;
    if (Peek() == '-') ++position_;
    if (Peek() == '0') {
      ++position_;
    } else if (Peek() >= '1' && Peek() <= '9') {
      while (Peek() >= '0' && Peek() <= '9') ++position_;
    } else {
      // Also covers anything that cannot start a value, such as "+1" or the end of input.
      return Fail("expected a value");
    }
    if (Peek() == '.') {
      ++position_;
      if (!(Peek() >= '0' && Peek() <= '9')) return Fail("expected a digit after '.'");
      while (Peek() >= '0' && Peek() <= '9') ++position_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++position_;
      if (Peek() == '+' || Peek() == '-') ++position_;
      if (!(Peek() >= '0' && Peek() <= '9')) return Fail("expected a digit in the exponent");
      while (Peek() >= '0' && Peek() <= '9') ++position_;
    }
    // Copied into a std::string because strtod needs a terminated string, and the view may
    // continue past the number.
    const std::string digits(text_.substr(start, position_ - start));
    out = JsonValue::MakeNumber(std::strtod(digits.c_str(), nullptr));
    return true;
  }

  bool ReadHex4(unsigned& value) {
    // Four characters must remain; the subtraction cannot wrap because position_ never passes the
    // end when this is called.
    if (text_.size() - position_ < 4) return Fail("short \\u escape");
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[position_++];
      // Shifts in one hex digit per step; for example "00e9" yields 0xE9.
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return Fail("bad hex digit in \\u escape");
      }
    }
    return true;
  }

  // Encodes one code point as one to four UTF-8 bytes; for example 0xE9 becomes 0xC3 0xA9.
  static void AppendUtf8(std::string& out, unsigned code) {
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

  bool ParseString(std::string& out) {
    ++position_;  // opening quote
    for (;;) {
      if (AtEnd()) return Fail("unterminated string");
      const char c = text_[position_++];
      if (c == '"') return true;
      // Raw bytes below 0x20 must be escaped in JSON; bytes of 0x80 and above are copied as they
      // are, without checking them as UTF-8.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (AtEnd()) return Fail("unterminated escape");
      const char e = text_[position_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = 0;
          if (!ReadHex4(code)) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            if (text_.substr(position_, 2) != "\\u") return Fail("lone high surrogate");
            position_ += 2;
            if (!ReadHex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("bad low surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return Fail("lone low surrogate");
          }
          AppendUtf8(out, code);
          break;
        }
        default:
          return Fail("unknown escape");
      }
    }
  }

  std::string_view text_;
  std::size_t position_ = 0;
  std::string error_;
};

}  // namespace

JsonParseResult ParseJson(std::string_view text) { return Parser(text).Run(); }

std::string EscapeJsonString(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  for (const char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          // Eight bytes hold the six escape characters plus the terminator.
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string QuoteJsonString(std::string_view utf8) { return "\"" + EscapeJsonString(utf8) + "\""; }

}  // namespace quarvelin::standin
