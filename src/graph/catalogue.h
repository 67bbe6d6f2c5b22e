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
// by `kEndOfParams`. Classes find a parameter's index at compile time with
// `paramIndex`, which fails to compile for a name the table lacks.
#pragma once
#include <cstdint>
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
  Int, Float, Color, Vector2Int, Vector2Float, Vector3Int, Vector3Float, Vector4Float, String
};

struct ParamSpec {
  const char* name;     // lowerCamelCase; null ends a table
  ParamKind kind;
  float def[4];         // default components; a colour as R, G, B, A in 0..255
  const char* text;     // default of a String parameter
};

inline constexpr ParamSpec kEndOfParams{nullptr, ParamKind::Int, {0, 0, 0, 0}, ""};

// Table entries, e.g. intParam("radius", 64), colorParam("fill", 255, 255, 255, 255).
constexpr ParamSpec intParam(const char* n, int v = 0) {
  return {n, ParamKind::Int, {float(v), 0, 0, 0}, ""};
}
constexpr ParamSpec floatParam(const char* n, float v = 0) {
  return {n, ParamKind::Float, {v, 0, 0, 0}, ""};
}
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

struct ClassInfo {
  TypeId id;
  const char* name;
  Family family;
  OwnRecord record;
  const ParamSpec* params;
};

// The 105 classes in type id order (entry i has id 10 + i).
const ClassInfo* catalogue();
int catalogueSize();
// Null for an id outside 10..114.
const ClassInfo* classInfo(TypeId id);
// Null for an unknown name.
const ClassInfo* classInfo(std::string_view name);
const char* familyName(Family f);
const char* kindName(ParamKind k);
int kindComponents(ParamKind k);

}  // namespace pelmar
