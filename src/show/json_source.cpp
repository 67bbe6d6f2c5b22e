// JSON text with line numbers: a SAX handler over nlohmann's parser that
// builds SourceValue trees, and a small pretty printer for writing them.
//
// nlohmann's SAX callbacks carry no positions, so the parser reads through an
// iterator that counts lines as it goes. At each callback the last character
// consumed belongs to the token just read, or is the one character of
// lookahead after a number: either on the token's line or the newline ending
// it, and a newline is counted on the line it ends.
#include "show/json_source.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>

namespace pelmar::show {

// ---------------------------------------------------------------------------
// SourceValue

SourceValue::SourceValue() = default;

// Searches linearly in insertion order; add does not check for duplicates, so the Builder's key
// callback uses this to keep each key once per parsed object.
const SourceValue* SourceValue::find(std::string_view key) const {
  for (const auto& m : members)
    if (m.first == key) return &m.second;
  return nullptr;
}

SourceValue SourceValue::makeInt(int64_t v) {
  SourceValue s;
  s.type = Type::Int;
  s.integer = v;
  return s;
}
// A finite float keeps the exact text it will be written as, and scalarText prints that text
// rather than the number.
SourceValue SourceValue::makeFloat(float v) {
  // Specials have no JSON number form: they are written as strings, which
  // floatFromValue reads back.
  SourceValue s;
  if (!std::isfinite(v)) return makeString(floatText(v));
  s.type = Type::Float;
  s.number = v;
  s.text = floatText(v);
  return s;
}
SourceValue SourceValue::makeString(std::string str) {
  SourceValue s;
  s.type = Type::String;
  s.text = std::move(str);
  return s;
}
SourceValue SourceValue::makeBool(bool b) {
  SourceValue s;
  s.type = Type::Bool;
  s.boolean = b;
  return s;
}
SourceValue SourceValue::makeArray() {
  SourceValue s;
  s.type = Type::Array;
  return s;
}
SourceValue SourceValue::makeObject() {
  SourceValue s;
  s.type = Type::Object;
  return s;
}
// The returned reference stays valid only until this object gains another member; the Builder
// keeps such pointers on its stack, which holds because only the innermost open container grows.
SourceValue& SourceValue::add(std::string key, SourceValue v) {
  members.emplace_back(std::move(key), std::move(v));
  return members.back().second;
}
SourceValue& SourceValue::push(SourceValue v) {
  items.push_back(std::move(v));
  return items.back();
}

// ---------------------------------------------------------------------------
// Floats

std::string floatText(float f) {
  // A NaN whose bits are not that one pattern is written with all 32 bits as 8 hex digits, so
  // parseFloatText can restore its exact bits.
  if (std::isnan(f)) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    if (bits == 0x7fc00000u) return "nan";
    char buf[32];
    std::snprintf(buf, sizeof buf, "nan:0x%08x", unsigned(bits));
    return buf;
  }
  if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
  // to_chars with no format gives the shortest text that reads back to the same float, e.g. 0.1f
  // gives "0.1"; 1.0f gives "1", which parses as an Int, and floatFromValue accepts that.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  std::string s(buf, r.ptr);
  // "-0" would read back as the integer 0 and lose its sign.
  if (f == 0 && std::signbit(f)) s = "-0.0";
  return s;
}

// Reverses floatText; the "nan:0x" form must have exactly 8 hex digits (6 + 8 = 14 characters) and
// must decode to a NaN, so "nan:0x00000000" is rejected.
std::optional<float> parseFloatText(std::string_view s) {
  if (s == "nan") return std::numeric_limits<float>::quiet_NaN();
  if (s == "inf") return std::numeric_limits<float>::infinity();
  if (s == "-inf") return -std::numeric_limits<float>::infinity();
  if (s.substr(0, 6) == "nan:0x" && s.size() == 14) {
    uint32_t bits = 0;
    auto r = std::from_chars(s.data() + 6, s.data() + s.size(), bits, 16);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    float f;
    std::memcpy(&f, &bits, 4);
    if (!std::isnan(f)) return std::nullopt;
    return f;
  }
  float f = 0;
  // Requires the whole string to be consumed, so "1.5x" fails instead of reading as 1.5.
  auto r = std::from_chars(s.data(), s.data() + s.size(), f);
  // Out of float range: from_chars reports it; such a number is not a float.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return f;
}

// An Int goes through float and may round (16777217 becomes 16777216); a Float is reparsed from
// its text as a float, so text such as 1e39 that is out of float range gives nothing.
std::optional<float> floatFromValue(const SourceValue& v) {
  switch (v.type) {
    case SourceValue::Type::Int: return float(v.integer);
    case SourceValue::Type::Float: return parseFloatText(v.text);
    case SourceValue::Type::String: {
      auto f = parseFloatText(v.text);
      // Only the special values are accepted as strings.
      if (f && std::isfinite(*f)) return std::nullopt;
      return f;
    }
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// One LineState is shared by every copy of the iterator that the parser makes and is read by the
// Builder in each callback.
struct LineState {
  int line = 1;
  int lastLine = 1;  // line of the last character consumed
};

class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* p, LineState* s) : p_(p), s_(s) {}
  reference operator*() const { return *p_; }
  CountingIterator& operator++() {
    s_->lastLine = s_->line;
    if (*p_ == '\n') ++s_->line;
    ++p_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator old = *this;
    ++*this;
    return old;
  }
  // Compares positions only; the end iterator's LineState is never touched.
  bool operator==(const CountingIterator& o) const { return p_ == o.p_; }
  bool operator!=(const CountingIterator& o) const { return p_ != o.p_; }

 private:
  const char* p_;
  LineState* s_;
};

// Caps nesting so hostile or broken input cannot grow the stack without bound; open fails once
// this many containers are open.
constexpr int kMaxDepth = 2000;

// nlohmann calls these callbacks in document order, and any false return stops the parse; stack_
// holds the open containers, innermost last, and root owns the tree.
class Builder {
 public:
  using json = nlohmann::json;
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  explicit Builder(const LineState* s) : s_(s) {}

  bool null() { return value(SourceValue{}); }
  bool boolean(bool b) { return value(SourceValue::makeBool(b)); }
  bool number_integer(number_integer_t v) { return value(SourceValue::makeInt(v)); }
  // A value above INT64_MAX becomes a Float whose text is its exact decimal digits; floatFromValue
  // then reads that text as a float.
  bool number_unsigned(number_unsigned_t v) {
    if (v <= uint64_t(INT64_MAX)) return value(SourceValue::makeInt(int64_t(v)));
    SourceValue f;
    f.type = SourceValue::Type::Float;
    f.number = double(v);
    f.text = std::to_string(v);
    return value(std::move(f));
  }
  // raw is the token as written, so a Float written back keeps its spelling, e.g. "1.50" stays
  // "1.50".
  bool number_float(number_float_t v, const string_t& raw) {
    SourceValue f;
    f.type = SourceValue::Type::Float;
    f.number = v;
    f.text = raw;
    return value(std::move(f));
  }
  bool string(string_t& s) { return value(SourceValue::makeString(std::move(s))); }
  bool binary(binary_t&) { return fail("binary values are not JSON text"); }
  bool start_object(std::size_t) { return open(SourceValue::makeObject()); }
  // Rejects a duplicate key before its value is placed; place later moves key_ into the member.
  bool key(string_t& k) {
    SourceValue* obj = stack_.back();
    if (obj->find(k)) return fail("key \"" + k + "\" appears twice in one object");
    key_ = std::move(k);
    keyLine_ = s_->lastLine;
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    lastEnd_ = s_->lastLine;
    return true;
  }
  bool start_array(std::size_t) { return open(SourceValue::makeArray()); }
  bool end_array() {
    stack_.pop_back();
    lastEnd_ = s_->lastLine;
    return true;
  }
  // Keeps a message that fail has already set, and otherwise only the first syntax error.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    if (error_.empty()) {
      // nlohmann's message starts with "[json.exception.parse_error.101] parse
      // error at line L, column C: "; keep only the part after it.
      std::string what = ex.what();
      auto colon = what.find(": ");
      error_ = explainSyntaxError(colon == std::string::npos ? what : what.substr(colon + 2));
      errorLine_ = s_->lastLine;
    }
    return false;
  }

  SourceValue root;
  std::string error_;
  int errorLine_ = 0;

 private:
  bool fail(std::string msg) {
    error_ = std::move(msg);
    errorLine_ = s_->lastLine;
    return false;
  }
  // Stamps each value with the line of the last character consumed, which for a container is its
  // opening bracket; a value in an array is appended, and a value in an object goes under the
  // pending key_.
  SourceValue* place(SourceValue v) {
    v.line = s_->lastLine;
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    SourceValue* parent = stack_.back();
    if (parent->type == SourceValue::Type::Array) return &parent->push(std::move(v));
    return &parent->add(std::move(key_), std::move(v));
  }
  // Only scalars end here; end_object and end_array set lastEnd_ for containers, and
  // explainSyntaxError cites it.
  bool value(SourceValue v) {
    place(std::move(v));
    lastEnd_ = s_->lastLine;
    return true;
  }

  // nlohmann says what it read and what it expected ("syntax error while
  // parsing object - unexpected string literal; expected '}'"); an author
  // wants to know what is missing where.
  std::string explainSyntaxError(const std::string& raw) const {
    // Returns the text after `from` up to `to`, or up to the end when `to` is empty or not found,
    // and "" when `from` does not occur.
    auto between = [&](const std::string& from, const std::string& to) -> std::string {
      const size_t a = raw.find(from);
      if (a == std::string::npos) return "";
      const size_t b = to.empty() ? std::string::npos : raw.find(to, a + from.size());
      return raw.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
    };
    const std::string got = between("unexpected ", ";");
    const std::string expected = between("; expected ", "");
    const std::string after = " after the value on line " + std::to_string(lastEnd_);
    const char* open = nullptr;
    int openLine = 0;
    if (!stack_.empty()) {
      open = stack_.back()->isObject() ? "object" : "array";
      openLine = stack_.back()->line;
    }
    // A non-empty stack at end of input means a container was never closed; the opening line comes
    // from its stamped line.
    if (got == "end of input" && open)
      return std::string("the file ends inside the ") + open + " opened on line " + std::to_string(openLine) +
             ": missing " + (stack_.back()->isObject() ? "'}'" : "']'");
    if (raw.find("while parsing object separator") != std::string::npos && expected == "':'")
      return "missing ':' after the key on line " + std::to_string(keyLine_) + " (found " + got + ")";
    if (raw.find("while parsing object -") != std::string::npos && expected == "'}'")
      return "missing comma" + after + " (or '}' to close the object opened on line " + std::to_string(openLine) +
             "; found " + got + ")";
    if (raw.find("while parsing array -") != std::string::npos && expected == "']'")
      return "missing comma" + after + " (or ']' to close the array opened on line " + std::to_string(openLine) +
             "; found " + got + ")";
    if (raw.find("while parsing object key") != std::string::npos && got == "'}'")
      return "a key is expected after the comma" + after + ": remove the trailing comma before '}'";
    if (raw.find("while parsing value") != std::string::npos && got == "']'")
      return "a value is expected after the comma" + after + ": remove the trailing comma before ']'";
    if (raw.find("while parsing object key") != std::string::npos)
      return "expected a key in double quotes, found " + got + " (" + raw + ")";
    return raw;
  }
  // Checks the depth before placing, so nothing is added past the limit; the pointer pushed onto
  // the stack is the container's place inside its parent or root.
  bool open(SourceValue v) {
    if (int(stack_.size()) >= kMaxDepth)
      return fail("values nested deeper than " + std::to_string(kMaxDepth) + " levels");
    stack_.push_back(place(std::move(v)));
    return true;
  }

  const LineState* s_;
  std::vector<SourceValue*> stack_;
  std::string key_;
  int lastEnd_ = 0;  // line on which the last complete value ended
  int keyLine_ = 0;  // line of the last key
};

}  // namespace

// The fifth argument asks for strict parsing, so text after the single top-level value is an
// error.
ParseResult parseSource(std::string_view text) {
  LineState state;
  Builder builder(&state);
  CountingIterator first(text.data(), &state), last(text.data() + text.size(), &state);
  bool ok = nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json, true, true);
  ParseResult r;
  // Both the return value and error_ are checked; a failure with no message becomes "not valid
  // JSON", and its line stays 0 if no callback recorded one.
  if (!ok || !builder.error_.empty()) {
    r.error = "line " + std::to_string(builder.errorLine_) + ": " +
              (builder.error_.empty() ? "not valid JSON" : builder.error_);
    return r;
  }
  r.value = std::move(builder.root);
  return r;
}

// ---------------------------------------------------------------------------
// Writing

std::string quoteString(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  out += '"';
  return out;
}

namespace {

// A one-line form longer than this is not used at any level, and the value is spread over lines
// instead.
constexpr size_t kInlineWidth = 100;

bool isScalar(const SourceValue& v) { return !v.isArray() && !v.isObject(); }

std::string scalarText(const SourceValue& v) {
  switch (v.type) {
    case SourceValue::Type::Null: return "null";
    case SourceValue::Type::Bool: return v.boolean ? "true" : "false";
    case SourceValue::Type::Int: return std::to_string(v.integer);
    case SourceValue::Type::Float: return v.text;
    case SourceValue::Type::String: return quoteString(v.text);
    default: return "";
  }
}

// The one-line form of a value, or "" when it should take several lines: an
// array of scalars, or an object of scalars and such arrays, that fits.
std::string inlineText(const SourceValue& v, int depth = 0) {
  // depth 0 is the value being written; a container reached at depth 2 or more returns "", so no
  // container nested more than two levels deep is put on one line. For example {"a": [1, 2]} stays
  // `{"a": [1, 2]}`, and an empty array gives "[]".
  if (isScalar(v)) return scalarText(v);
  if (depth > 1) return "";
  std::string out;
  if (v.isArray()) {
    out = "[";
    for (size_t i = 0; i < v.items.size(); ++i) {
      if (!isScalar(v.items[i])) return "";
      out += (i ? ", " : "") + scalarText(v.items[i]);
    }
    out += "]";
  } else {
    out = "{";
    for (size_t i = 0; i < v.members.size(); ++i) {
      std::string inner = inlineText(v.members[i].second, depth + 1);
      if (inner.empty()) return "";
      out += (i ? ", " : "") + quoteString(v.members[i].first) + ": " + inner;
    }
    out += "}";
  }
  return out.size() <= kInlineWidth ? out : "";
}

// Uses the one-line form when there is one; otherwise puts each element on its own line at indent
// + 2 and the closing bracket at `indent`. Each element again tries its own one-line form.
void writeValue(const SourceValue& v, int indent, std::string& out) {
  std::string one = inlineText(v);
  if (!one.empty()) {
    out += one;
    return;
  }
  const std::string pad(size_t(indent + 2), ' ');
  if (v.isArray()) {
    out += "[\n";
    for (size_t i = 0; i < v.items.size(); ++i) {
      out += pad;
      writeValue(v.items[i], indent + 2, out);
      out += i + 1 < v.items.size() ? ",\n" : "\n";
    }
  } else {
    out += "{\n";
    for (size_t i = 0; i < v.members.size(); ++i) {
      out += pad + quoteString(v.members[i].first) + ": ";
      writeValue(v.members[i].second, indent + 2, out);
      out += i + 1 < v.members.size() ? ",\n" : "\n";
    }
  }
  out += std::string(size_t(indent), ' ') + (v.isArray() ? "]" : "}");
}

}  // namespace

// Ends the text with a newline after the top-level value.
std::string writeSource(const SourceValue& v) {
  std::string out;
  writeValue(v, 0, out);
  out += "\n";
  return out;
}

}  // namespace pelmar::show
