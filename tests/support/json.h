// A strict JSON reader for the tests: the document the program writes is
// parsed as any JSON tool would, so a syntax slip fails the test.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;  // a string (UTF-8) or the number as written
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;  // in document order

  bool isNull() const { return kind == Kind::Null; }
  int64_t integer() const { return std::stoll(text); }
  // The member of that name; a failed lookup throws.
  const JsonValue& operator[](const std::string& name) const;
  const JsonValue& operator[](size_t i) const { return items.at(i); }
  bool has(const std::string& name) const;
};

// Parses the whole text; false with `error` set for anything that is not
// exactly one JSON value (RFC 8259).
bool parseJson(const std::string& text, JsonValue& out, std::string& error);

}  // namespace testsupport
