// The class catalogue: for every operator class that can appear in a show,
// its type id, name, family, own load record and embedded parameters (name,
// kind and default, in load order).
//
// The engine builds each operator's parameter operators from its parameter
// table (Operator::initParams), and pelmar-show reads the same tables to
// compile, dump, check and describe shows, so the two never disagree.
//
// Each family keeps its tables in its own header (graph/float_params.h,
// bitmap/bitmap_params.h, ...), one `kParams_<Class>` array per class, ended
// by `kEndOfParams`. Classes name a parameter with a typed key made at compile
// time by `paramKey` (its index and kind), which fails to compile for a name
// the table lacks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "graph/class_list.h"

namespace pelmar {

using TypeId = int32_t;

// Type ids of the classes of the show graph (10..114) as named constants,
// e.g. TypeIds::Radial == 27.
namespace TypeIds {
#define PELMAR_X(id, Name, Family, Record) inline constexpr TypeId Name = id;
PELMAR_OPERATOR_CLASSES(PELMAR_X)
#undef PELMAR_X
// Parameter classes, never created by the factory.
inline constexpr TypeId ColorOperator = 1;
inline constexpr TypeId IntOperator = 2;
inline constexpr TypeId Vector2FloatOperator = 3;
inline constexpr TypeId Vector2IntOperator = 4;
inline constexpr TypeId Vector3FloatOperator = 5;
inline constexpr TypeId Vector3IntOperator = 6;
inline constexpr TypeId Vector4FloatOperator = 7;
inline constexpr TypeId AnimationOperator = 8;
}  // namespace TypeIds

inline constexpr TypeId kFirstTypeId = 10;
inline constexpr TypeId kLastTypeId = 114;

enum class Family : uint8_t { Float, Bitmap, Mesh, Scene, Render, Array, Spline, Text };
enum class OwnRecord : uint8_t { None, Size, Png, Mesh, TaggedFloat, String };
enum class ParamKind : uint8_t {
  Int,
  Float,
  Color,
  Vector2Int,
  Vector2Float,
  Vector3Int,
  Vector3Float,
  Vector4Float,
  String
};

struct ParamSpec {
  const char* name;  // lowerCamelCase; null ends a table
  ParamKind kind;
  float def[4];      // default components; a colour as R, G, B, A in 0..255
  const char* text;  // default of a String parameter
};

inline constexpr ParamSpec kEndOfParams{nullptr, ParamKind::Int, {0, 0, 0, 0}, ""};

// Table entries, e.g. intParam("radius", 64), colorParam("fill", 255, 255, 255, 255).
constexpr ParamSpec intParam(const char* n, int v = 0) { return {n, ParamKind::Int, {float(v), 0, 0, 0}, ""}; }
constexpr ParamSpec floatParam(const char* n, float v = 0) { return {n, ParamKind::Float, {v, 0, 0, 0}, ""}; }
constexpr ParamSpec colorParam(const char* n, int r = 0, int g = 0, int b = 0, int a = 255) {
  return {n, ParamKind::Color, {float(r), float(g), float(b), float(a)}, ""};
}
constexpr ParamSpec vec2iParam(const char* n, int x = 0, int y = 0) {
  return {n, ParamKind::Vector2Int, {float(x), float(y), 0, 0}, ""};
}
constexpr ParamSpec vec2fParam(const char* n, float x = 0, float y = 0) {
  return {n, ParamKind::Vector2Float, {x, y, 0, 0}, ""};
}
constexpr ParamSpec vec3iParam(const char* n, int x = 0, int y = 0, int z = 0) {
  return {n, ParamKind::Vector3Int, {float(x), float(y), float(z), 0}, ""};
}
constexpr ParamSpec vec3fParam(const char* n, float x = 0, float y = 0, float z = 0) {
  return {n, ParamKind::Vector3Float, {x, y, z, 0}, ""};
}
constexpr ParamSpec vec4fParam(const char* n, float x = 0, float y = 0, float z = 0, float w = 0) {
  return {n, ParamKind::Vector4Float, {x, y, z, w}, ""};
}
constexpr ParamSpec stringParam(const char* n, const char* text = "") {
  return {n, ParamKind::String, {0, 0, 0, 0}, text};
}

constexpr int paramCount(const ParamSpec* table) {
  int n = 0;
  while (table[n].name) ++n;
  return n;
}

namespace detail {
// Deliberately not constexpr: reaching it in a constant expression is a
// compile error that points at the misspelt parameter name.
inline int parameterNameNotInTable() { return -1; }
}  // namespace detail

constexpr int paramIndex(const ParamSpec* table, std::string_view name) {
  for (int i = 0; table[i].name; ++i)
    if (std::string_view(table[i].name) == name) return i;
  return detail::parameterNameNotInTable();
}

// A parameter of a class's table: its position and, in its type, its kind,
// so that Operator::param(key) gives the parameter class of that kind and a
// key read as another kind does not compile. Made by paramKey.
template <ParamKind K>
struct ParamKey {
  int index;
};

namespace detail {
// A parameter name as a template argument (a string literal).
template <size_t N>
struct ParamName {
  char text[N];
  constexpr ParamName(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};
}  // namespace detail

// The key of parameter `Name` of `Table`, e.g.
// `static constexpr auto kRadius = paramKey<kParams_Radial, "radius">();`.
// Fails to compile for a name the table lacks.
template <const ParamSpec* Table, detail::ParamName Name>
constexpr auto paramKey() {
  constexpr int index = paramIndex(Table, Name.text);
  return ParamKey<Table[index].kind>{index};
}

// --- Descriptions: what a class takes and what its parameters mean ---------
//
// Every class is described beside its parameter table (src/registry/
// class_docs_*.h): a one-line summary, its inputs (how many, the family and
// role of each) and, per parameter, a one-line meaning, its unit or range and,
// for an int that selects among choices, the names of those choices. pelmar-show
// reads them to accept names in the source, to check the inputs of a show, and
// to write `schema` and docs/classes.md.

// One named value of an int parameter ("linear" = 9729, "texture" = 1).
struct NamedValue {
  const char* name;
  int32_t value;
};

// The choices of an int parameter. A flag set names bits that combine
// ("color|depth" = 3); otherwise the value is exactly one of the choices.
struct ValueNames {
  const NamedValue* values;
  int count;
  bool flags = false;
};

// Families an input slot accepts, as a bit set of Family.
using FamilyMask = uint16_t;
constexpr FamilyMask familyBit(Family f) { return FamilyMask(1u << unsigned(f)); }

struct InputSlot {
  FamilyMask families = 0;
  const char* role = nullptr;  // "texture", "output target", "mesh"
};

// The inputs a class draws or computes with: between `min` and `max` of them
// (kAnyInputs: no upper bound). Input i fills slot i; inputs past the last
// slot fill the last slot again ("any number of scenes").
inline constexpr int kAnyInputs = 1 << 20;
struct InputSpec {
  int min = 0, max = 0;
  InputSlot slots[4] = {};
  int slotCount = 0;
  // A note where the count rule needs words ("the last input is the font sheet").
  const char* note = nullptr;
  const InputSlot* slotFor(int input) const {
    return slotCount == 0 ? nullptr : &slots[input < slotCount ? input : slotCount - 1];
  }
};

struct ParamDoc {
  const char* name;     // the parameter's name, as in its ParamSpec table; null ends
  const char* meaning;  // one line
  const char* unit;     // unit or range: "radians", "pixels", "0..255", "1/256 of the image"
  const ValueNames* names = nullptr;
};

struct ClassDoc {
  const char* summary;
  InputSpec inputs;
  const ParamDoc* params;  // one per ParamSpec, same order, null-ended
};

// True when a description table names the same parameters in the same order
// as the parameter table (checked at compile time for every class).
constexpr bool docsMatch(const ParamSpec* params, const ParamDoc* docs) {
  int i = 0;
  for (; params[i].name; ++i) {
    if (!docs[i].name) return false;
    if (std::string_view(params[i].name) != docs[i].name) return false;
  }
  return docs[i].name == nullptr;
}

struct ClassInfo {
  TypeId id;
  const char* name;
  Family family;
  OwnRecord record;
  const ParamSpec* params;
  const ClassDoc* doc;
};

// The 105 classes in type id order (entry i has id 10 + i).
const ClassInfo* catalogue();
int catalogueSize();
// Null for an id outside 10..114.
const ClassInfo* classInfo(TypeId id);
// Null for an unknown name.
const ClassInfo* classInfo(std::string_view name);
const char* familyName(Family f);
// The value of a name among a parameter's choices ("linear" -> 9729); false
// for a name that is not one. A flag set takes names joined by "|".
bool valueFromName(const ValueNames& names, std::string_view text, int32_t& out);
// The name of a value ("linear", "color|depth"), or "" when it has none (a
// flag set: when a bit of it has no name).
std::string nameOfValue(const ValueNames& names, int32_t value);
// The description of parameter `index` of a class.
const ParamDoc& paramDoc(const ClassInfo& c, int index);
const char* kindName(ParamKind k);
int kindComponents(ParamKind k);

}  // namespace pelmar
