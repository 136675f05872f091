/*
 * Turns a JSON text into a tree of JsonValue. parseJson starts a recursive-descent parser: value
 * looks at the first character and passes on to string, number or literal, or calls itself for
 * members and items. These steps share one position that moves forward through the text. At the
 * first fault they return false, which travels up to parseJson together with the message.
 */
#include "support/json.h"

#include <stdexcept>

#include "platform/cp437.h"

namespace testsupport {

namespace {

struct Parser {
  // A reference, not a copy: the text has to outlive the parser.
  const std::string& s;
  size_t p = 0;
  std::string error;

  // Returns false so that callers can write "return fail(...)". Only the first message is kept, as
  // it names the place where parsing really stopped.
  bool fail(const std::string& what) {
    if (error.empty()) error = what + " at byte " + std::to_string(p);
    return false;
  }
  void space() {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r')) ++p;
  }
  bool literal(const char* word) {
    const std::string w(word);
    // When fewer characters are left than the word has, compare sees a shorter piece and reports a
    // difference, so nothing past the end is read. What follows the word is left to the caller:
    // "nullx" fails there.
    if (s.compare(p, w.size(), w) != 0) return fail("bad literal");
    p += w.size();
    return true;
  }
  bool hex4(uint32_t& v) {
    if (p + 4 > s.size()) return fail("short \\u escape");
    v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s[p++];
      // Each digit moves the earlier ones up by four bits: "00e9" gives 0, 0, 0xE, 0xE9.
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
      else return fail("bad hex digit");
    }
    return true;
  }
  // Expects p on the opening quote and leaves it behind the closing one. The text is added to out,
  // which is not cleared first.
  bool string(std::string& out) {
    if (p >= s.size() || s[p] != '"') return fail("string expected");
    ++p;
    while (p < s.size()) {
      // Unsigned, because with a signed char the bytes from 0x80 up would be negative and fail the
      // control character test. UTF-8 in the text passes through unchanged.
      unsigned char c = static_cast<unsigned char>(s[p]);
      if (c == '"') {
        ++p;
        return true;
      }
      if (c < 0x20) return fail("control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        ++p;
        continue;
      }
      // A backslash as the last byte leaves the loop and ends as an unterminated string.
      if (++p >= s.size()) break;
      char e = s[p++];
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
          uint32_t v;
          if (!hex4(v)) return false;
          if (v >= 0xD800 && v <= 0xDBFF) {
            uint32_t low;
            if (s.compare(p, 2, "\\u") != 0) return fail("lone surrogate");
            p += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return fail("bad surrogate pair");
            v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
          }
          platform::appendUtf8(out, static_cast<char32_t>(v));
          break;
        }
        default: return fail("bad escape");
      }
    }
    return fail("unterminated string");
  }
  // Checks the form only and keeps the digits as text, so no precision is lost and nothing can
  // overflow here.
  bool number(std::string& out) {
    size_t start = p;
    if (p < s.size() && s[p] == '-') ++p;
    if (p >= s.size() || !isdigit(static_cast<unsigned char>(s[p]))) return fail("digit expected");
    // A leading zero stands alone: of "012" only the 0 is taken, and the caller then fails on the
    // 1.
    if (s[p] == '0') {
      ++p;
    } else {
      while (p < s.size() && isdigit(static_cast<unsigned char>(s[p]))) ++p;
    }
    if (p < s.size() && s[p] == '.') {
      ++p;
      if (p >= s.size() || !isdigit(static_cast<unsigned char>(s[p]))) return fail("fraction digit expected");
      while (p < s.size() && isdigit(static_cast<unsigned char>(s[p]))) ++p;
    }
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
      ++p;
      if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
      if (p >= s.size() || !isdigit(static_cast<unsigned char>(s[p]))) return fail("exponent digit expected");
      while (p < s.size() && isdigit(static_cast<unsigned char>(s[p]))) ++p;
    }
    out = s.substr(start, p - start);
    return true;
  }
  bool value(JsonValue& v, int depth) {
    // The outermost value has depth 0. The limit bounds the recursion, so deeply nested input
    // gives an error and does not exhaust the stack.
    if (depth > 64) return fail("nested too deeply");
    space();
    if (p >= s.size()) return fail("value expected");
    char c = s[p];
    if (c == '{') {
      v.kind = JsonValue::Kind::Object;
      ++p;
      space();
      // The empty object is handled before the loop, because the loop demands a member after each
      // comma: {"a":1,} fails with "string expected".
      if (p < s.size() && s[p] == '}') {
        ++p;
        return true;
      }
      for (;;) {
        space();
        std::string name;
        if (!string(name)) return false;
        space();
        if (p >= s.size() || s[p] != ':') return fail("':' expected");
        ++p;
        JsonValue member;
        if (!value(member, depth + 1)) return false;
        // A repeated name is refused, since operator[] returns the first match and would hide the
        // second.
        for (const auto& m : v.members) {
          if (m.first == name) return fail("member \"" + name + "\" given twice");
        }
        v.members.emplace_back(name, std::move(member));
        space();
        if (p < s.size() && s[p] == ',') {
          ++p;
          continue;
        }
        if (p < s.size() && s[p] == '}') {
          ++p;
          return true;
        }
        return fail("',' or '}' expected");
      }
    }
    if (c == '[') {
      v.kind = JsonValue::Kind::Array;
      ++p;
      space();
      if (p < s.size() && s[p] == ']') {
        ++p;
        return true;
      }
      for (;;) {
        JsonValue item;
        if (!value(item, depth + 1)) return false;
        v.items.push_back(std::move(item));
        space();
        if (p < s.size() && s[p] == ',') {
          ++p;
          continue;
        }
        if (p < s.size() && s[p] == ']') {
          ++p;
          return true;
        }
        return fail("',' or ']' expected");
      }
    }
    if (c == '"') {
      v.kind = JsonValue::Kind::String;
      return string(v.text);
    }
    if (c == 't') {
      v.kind = JsonValue::Kind::Bool;
      v.boolean = true;
      return literal("true");
    }
    if (c == 'f') {
      v.kind = JsonValue::Kind::Bool;
      return literal("false");
    }
    if (c == 'n') return literal("null");
    // Any other first character is tried as a number, so a stray one is reported as "digit
    // expected".
    v.kind = JsonValue::Kind::Number;
    return number(v.text);
  }
};

}  // namespace

// Throws std::out_of_range for an unknown name; has asks without throwing. The reference points
// into this value and lasts no longer than its members.
const JsonValue& JsonValue::operator[](const std::string& name) const {
  for (const auto& m : members) {
    if (m.first == name) return m.second;
  }
  throw std::out_of_range("no member " + name);
}

bool JsonValue::has(const std::string& name) const {
  for (const auto& m : members) {
    if (m.first == name) return true;
  }
  return false;
}

// On failure out may hold the part read so far, so it counts only when the result is true. error
// is written only on failure.
bool parseJson(const std::string& text, JsonValue& out, std::string& error) {
  Parser parser{text, 0, {}};
  out = JsonValue{};
  if (!parser.value(out, 0)) {
    error = parser.error;
    return false;
  }
  // White space may follow the value, but anything else is an error, so "1 2" is not taken as 1.
  parser.space();
  if (parser.p != text.size()) {
    error = "text after the value at byte " + std::to_string(parser.p);
    return false;
  }
  return true;
}

}  // namespace testsupport
