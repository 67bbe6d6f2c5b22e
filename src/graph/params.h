// Parameter operators: the embedded settings of other operators, each a
// constant, an animation curve over time, or a link to another operator.
//
//   FloatOperator     - float value; also the float family's base (type 14)
//   IntOperator       - int value, rounded from a float input (type 2)
//   BasicOperator     - vector and colour parameters made of components
//   ColorOperator, Vector{2,3}{Float,Int}Operator, Vector4FloatOperator
//   StringOperator    - text value; also the text family's base (type 60)
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/containers.h"
#include "base/math.h"
#include "graph/float_params.h"
#include "graph/operator.h"

namespace pelmar {

// StringOperator has its own tagged string record and no parameters.
inline constexpr ParamSpec kParams_StringOperator[] = {kEndOfParams};

class FloatOperator;

// The animation curves and the shared time source that a parameter's load
// creates for tag 1. The parameter owns them; the time source is removed from
// the demo context's local-time list when they go.
class AnimationSet {
 public:
  AnimationSet() = default;
  ~AnimationSet();
  // Reads `count` animation records, one per target, wiring each new curve
  // between one shared time source and its target.
  void load(Reader& reader, Operator* const* targets, int count);

 private:
  std::unique_ptr<FloatOperator> timeSource_;
  std::vector<std::unique_ptr<Operator>> curves_;
};

class FloatOperator : public Operator {
  PELMAR_OPERATOR(FloatOperator)
 public:
  FloatOperator() = default;
  explicit FloatOperator(float v) : value_(v) {}

  void update() override;
  // Tag byte, then a float (0), an animation record (1) or a link number (2).
  void load(Reader& reader) override;
  void resolveLinks(LinkTable& table) override;

  virtual float getValue() {
    update();
    return value_;
  }
  virtual void setValue(float v) {
    value_ = v;
    invalidate();
  }
  // Sets the value without invalidating (initial values of parameters).
  void initValue(float v) { value_ = v; }

 protected:
  // The other float classes load only their parameters.
  void loadParamsOnly(Reader& reader) { Operator::load(reader); }
  void resolveParamsOnly(LinkTable& table) { Operator::resolveLinks(table); }

  float value_ = 0;
  int32_t linkIndex_ = -1;
  std::unique_ptr<AnimationSet> animation_;
};

// Reads input i as a float (0 when the input is missing or not a float).
float floatInput(const Operator* op, size_t i);

class IntOperator : public Operator {
 public:
  static constexpr TypeId kTypeId = TypeIds::IntOperator;
  TypeId typeId() const override { return kTypeId; }

  void update() override;
  void load(Reader& reader) override;
  void resolveLinks(LinkTable& table) override;

  virtual int32_t getValue() {
    update();
    return value_;
  }
  virtual void setValue(int32_t v) {
    value_ = v;
    invalidate();
  }
  void initValue(int32_t v) { value_ = v; }

 private:
  int32_t value_ = 0;
  int32_t linkIndex_ = -1;
  std::unique_ptr<AnimationSet> animation_;
};

// A parameter made of N int or float components (the components are its
// embedded parameters). Tag 0 reads the constant record, tag 1 one animation
// record per component, tag 2 a link to a Float2Adapter/Float3Adapter.
class BasicOperator : public Operator {
 public:
  void load(Reader& reader) override;
  void resolveLinks(LinkTable& table) override;
  virtual void loadConstant(Reader& reader) = 0;

 protected:
  // Components are FloatOperators or IntOperators; animations drive either.
  void initComponents(int count, bool floats);
  bool floatComponents_ = true;
  int32_t linkIndex_ = -1;
  std::unique_ptr<AnimationSet> animation_;
};

class ColorOperator : public BasicOperator {
 public:
  static constexpr TypeId kTypeId = TypeIds::ColorOperator;
  TypeId typeId() const override { return kTypeId; }
  ColorOperator() { initComponents(4, false); }
  void loadConstant(Reader& reader) override;
  // Bytes R, G, B, A (each component truncated to 8 bits).
  void getColor(uint8_t out[4]);
  uint32_t getPacked();
  void setColor(uint32_t packed);
};

class Vector2FloatOperator : public BasicOperator {
 public:
  static constexpr TypeId kTypeId = TypeIds::Vector2FloatOperator;
  TypeId typeId() const override { return kTypeId; }
  Vector2FloatOperator() { initComponents(2, true); }
  void loadConstant(Reader& reader) override;
  void get(float out[2]);
  void set(float x, float y);
};

class Vector2IntOperator : public BasicOperator {
 public:
  static constexpr TypeId kTypeId = TypeIds::Vector2IntOperator;
  TypeId typeId() const override { return kTypeId; }
  Vector2IntOperator() { initComponents(2, false); }
  void loadConstant(Reader& reader) override;
  void get(int32_t out[2]);
  void set(int32_t x, int32_t y);
};

class Vector3FloatOperator : public BasicOperator {
 public:
  static constexpr TypeId kTypeId = TypeIds::Vector3FloatOperator;
  TypeId typeId() const override { return kTypeId; }
  Vector3FloatOperator() { initComponents(3, true); }
  void loadConstant(Reader& reader) override;
  void get(Vec3& out);
  Vec3 get();
  void set(const Vec3& v);
};

class Vector3IntOperator : public BasicOperator {
 public:
  static constexpr TypeId kTypeId = TypeIds::Vector3IntOperator;
  TypeId typeId() const override { return kTypeId; }
  Vector3IntOperator() { initComponents(3, false); }
  void loadConstant(Reader& reader) override;
  void get(int32_t out[3]);
  void set(int32_t x, int32_t y, int32_t z);
};

class Vector4FloatOperator : public BasicOperator {
 public:
  static constexpr TypeId kTypeId = TypeIds::Vector4FloatOperator;
  TypeId typeId() const override { return kTypeId; }
  Vector4FloatOperator() { initComponents(4, true); }
  void loadConstant(Reader& reader) override;
  void get(float out[4]);
  void set(float x, float y, float z, float w);
};

// A text value: a constant string, or a copy of a linked text operator's text.
// Text operators derive from it; other classes embed it as a String parameter.
class StringOperator : public Operator {
  PELMAR_OPERATOR(StringOperator)
 public:
  StringOperator() : text_("") {}
  void update() override;
  // Tag byte, then a zero-terminated string (0) or a link number (2).
  void load(Reader& reader) override;
  void resolveLinks(LinkTable& table) override;

  virtual const char* getText() {
    update();
    return text_.c_str() ? text_.c_str() : "";
  }
  uint64_t heldBytes() const override { return text_.isNull() ? 0 : uint64_t(text_.length()) + 1; }
  virtual void setText(const SimpleString& s) {
    text_ = s;
    invalidate();
  }
  void initText(const char* s) { text_ = SimpleString(s); }

 protected:
  // Text operators have no string record: they load and link only their
  // embedded parameters, as the Operator base does.
  void loadParamsOnly(Reader& reader) { Operator::load(reader); }
  void resolveParamsOnly(LinkTable& table) { Operator::resolveLinks(table); }

  SimpleString text_;
  int32_t linkIndex_ = -1;
};

// The parameter class of each kind, for Operator::param(ParamKey).
template <>
struct ParamClassOf<ParamKind::Int> {
  using type = IntOperator;
};
template <>
struct ParamClassOf<ParamKind::Float> {
  using type = FloatOperator;
};
template <>
struct ParamClassOf<ParamKind::Color> {
  using type = ColorOperator;
};
template <>
struct ParamClassOf<ParamKind::Vector2Int> {
  using type = Vector2IntOperator;
};
template <>
struct ParamClassOf<ParamKind::Vector2Float> {
  using type = Vector2FloatOperator;
};
template <>
struct ParamClassOf<ParamKind::Vector3Int> {
  using type = Vector3IntOperator;
};
template <>
struct ParamClassOf<ParamKind::Vector3Float> {
  using type = Vector3FloatOperator;
};
template <>
struct ParamClassOf<ParamKind::Vector4Float> {
  using type = Vector4FloatOperator;
};
template <>
struct ParamClassOf<ParamKind::String> {
  using type = StringOperator;
};

}  // namespace pelmar
