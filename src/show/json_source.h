// JSON text with line numbers, for the show source.
//
//   SourceValue     - a parsed JSON value that remembers the line it starts on
//                     and, for numbers, the exact text it was written with
//   parseSource     - text -> SourceValue (comments allowed), or an error
//                     naming the line
//   writeSource     - SourceValue -> indented text; short arrays and objects
//                     stay on one line
//   floatText       - the shortest text that reads back to the same float
//   parseFloatText  - the inverse, also for "nan", "inf", "-inf", "nan:0x..."
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmar::show {

struct SourceValue {
  enum class Type { Null, Bool, Int, Float, String, Array, Object };

  // Defined out of line: clang 14 cannot instantiate the implicit one while
  // std::pair<std::string, SourceValue> (in `members`) is still incomplete.
  SourceValue();

  Type type = Type::Null;
  bool boolean = false;
  int64_t integer = 0;                                       // Int
  double number = 0;                                         // Float (as parsed; see text for the exact digits)
  std::string text;                                          // String contents, or a Float's digits as written
  std::vector<SourceValue> items;                            // Array
  std::vector<std::pair<std::string, SourceValue>> members;  // Object, in file order
  int line = 0;

  bool isObject() const { return type == Type::Object; }
  bool isArray() const { return type == Type::Array; }
  bool isString() const { return type == Type::String; }
  // Member by key, or null.
  const SourceValue* find(std::string_view key) const;

  // Builders for writing.
  static SourceValue makeInt(int64_t v);
  static SourceValue makeFloat(float v);
  static SourceValue makeString(std::string s);
  static SourceValue makeBool(bool b);
  static SourceValue makeArray();
  static SourceValue makeObject();
  SourceValue& add(std::string key, SourceValue v);  // object member
  SourceValue& push(SourceValue v);                  // array item
};

struct ParseResult {
  std::optional<SourceValue> value;
  std::string error;  // "line N: ..." when value is empty
};

ParseResult parseSource(std::string_view text);
std::string writeSource(const SourceValue& v);

std::string floatText(float f);
std::optional<float> parseFloatText(std::string_view s);
// A JSON number or one of the special float strings as a float.
std::optional<float> floatFromValue(const SourceValue& v);
// A JSON string literal (quoted and escaped).
std::string quoteString(std::string_view s);

}  // namespace pelmar::show
