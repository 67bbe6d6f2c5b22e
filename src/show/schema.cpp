// Catalogue JSON and the JSON Schema (draft-07) of the show source.
//
//   [catalogue]  every class: type id, family, own record, summary, inputs,
//                parameters with meaning, unit and named values
//   [markdown]   the same as docs/classes.md
//   [schema]     sections, operators (one if/then per class for its
//                parameters), value forms per kind, keys, links, timeline
#include "show/schema.h"

#include <cstdio>

namespace pelmar::show {

// Gives the text used for a class's own record in the catalogue's "record" field and in the
// Markdown's fallback "Source field" line; a value outside the listed enumerators reaches the
// final return and gives "?".
const char* recordName(OwnRecord r) {
  switch (r) {
    case OwnRecord::None: return "none";
    case OwnRecord::Size: return "size";
    case OwnRecord::Png: return "png";
    case OwnRecord::Mesh: return "mesh";
    case OwnRecord::TaggedFloat: return "taggedFloat";
    case OwnRecord::String: return "string";
  }
  return "?";
}

// Builds the default the way a source file would write it. An int whose value has a name gives the
// name, a colour gives "#RRGGBBAA" hex, and a vector gives an array of kindComponents(kind)
// numbers. The catalogue, the Markdown table and the schema's "default" all share this one form.
SourceValue defaultAsSource(const ParamSpec& paramEntry, const ValueNames* names) {
  const int n = kindComponents(paramEntry.kind);
  switch (paramEntry.kind) {
    case ParamKind::Int: {
      const int32_t v = int32_t(paramEntry.def[0]);
      if (names) {
        // An empty result means no name matches the value, so the number itself is written
        // instead.
        std::string name = nameOfValue(*names, v);
        if (!name.empty()) return SourceValue::makeString(std::move(name));
      }
      return SourceValue::makeInt(v);
    }
    case ParamKind::Float: return SourceValue::makeFloat(paramEntry.def[0]);
    // A null text default is written as the empty string.
    case ParamKind::String: return SourceValue::makeString(paramEntry.text ? paramEntry.text : "");
    case ParamKind::Color: {
      char buf[16];
      // Each of the four components is written as two uppercase hex digits, so 255, 128, 0, 255
      // gives "#FF8000FF": nine characters plus the terminator.
      std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", unsigned(paramEntry.def[0]), unsigned(paramEntry.def[1]),
                    unsigned(paramEntry.def[2]), unsigned(paramEntry.def[3]));
      return SourceValue::makeString(buf);
    }
    // Integer vectors get their components converted to int32_t, so the array holds Int values and
    // not floats.
    case ParamKind::Vector2Int:
    case ParamKind::Vector3Int: {
      SourceValue a = SourceValue::makeArray();
      for (int k = 0; k < n; ++k) a.push(SourceValue::makeInt(int32_t(paramEntry.def[k])));
      return a;
    }
    // The remaining kinds, the float vectors, become an array of n Float values.
    default: {
      SourceValue a = SourceValue::makeArray();
      for (int k = 0; k < n; ++k) a.push(SourceValue::makeFloat(paramEntry.def[k]));
      return a;
    }
  }
}

// [catalogue] ---------------------------------------------------------------

namespace {

// Writes the catalogue form of an InputSpec. A max at or above kAnyInputs is written as the string
// "any", so min 1 with an unbounded max gives {"min": 1, "max": "any", ...}.
SourceValue inputsAsSource(const InputSpec& in) {
  SourceValue o = SourceValue::makeObject();
  o.add("min", SourceValue::makeInt(in.min));
  if (in.max < kAnyInputs)
    o.add("max", SourceValue::makeInt(in.max));
  else
    o.add("max", SourceValue::makeString("any"));
  SourceValue& slots = o.add("slots", SourceValue::makeArray());
  // Families are tested bit by bit against familyBit in the fixed order of the list, so the output
  // order does not depend on how the mask was built.
  for (int s = 0; s < in.slotCount; ++s) {
    SourceValue& so = slots.push(SourceValue::makeObject());
    so.add("role", SourceValue::makeString(in.slots[s].role));
    SourceValue& fams = so.add("families", SourceValue::makeArray());
    for (Family f : {Family::Float, Family::Bitmap, Family::Mesh, Family::Scene, Family::Render, Family::Array,
                     Family::Spline, Family::Text})
      if (in.slots[s].families & familyBit(f)) fams.push(SourceValue::makeString(familyName(f)));
  }
  // The "repeats" note appears only when more inputs are allowed than there are slots, so the
  // surplus reuses the last slot. With no slots there is nothing to repeat.
  if (in.max > in.slotCount && in.slotCount > 0) o.add("repeats", SourceValue::makeString("the last slot"));
  if (in.note) o.add("note", SourceValue::makeString(in.note));
  return o;
}

// Writes the names as an object from name to value, in table order.
SourceValue namesAsSource(const ValueNames& names) {
  SourceValue o = SourceValue::makeObject();
  for (int i = 0; i < names.count; ++i) o.add(names.values[i].name, SourceValue::makeInt(names.values[i].value));
  return o;
}

}  // namespace

// Writes one object per class, in catalogue order, through writeSource. The defaults go through
// defaultAsSource together with the parameter's names, so a named int shows its name.
std::string catalogueJson() {
  SourceValue root = SourceValue::makeObject();
  SourceValue& classes = root.add("classes", SourceValue::makeArray());
  for (int i = 0; i < catalogueSize(); ++i) {
    const ClassInfo& c = catalogue()[i];
    SourceValue& o = classes.push(SourceValue::makeObject());
    o.add("typeId", SourceValue::makeInt(c.id));
    o.add("name", SourceValue::makeString(c.name));
    o.add("family", SourceValue::makeString(familyName(c.family)));
    o.add("record", SourceValue::makeString(recordName(c.record)));
    o.add("summary", SourceValue::makeString(c.doc->summary));
    o.add("inputs", inputsAsSource(c.doc->inputs));
    SourceValue& params = o.add("params", SourceValue::makeArray());
    // The parameter table ends at the first entry whose name is null.
    for (int p = 0; c.params[p].name; ++p) {
      const ParamDoc& d = paramDoc(c, p);
      SourceValue& po = params.push(SourceValue::makeObject());
      po.add("name", SourceValue::makeString(c.params[p].name));
      po.add("kind", SourceValue::makeString(kindName(c.params[p].kind)));
      po.add("default", defaultAsSource(c.params[p], d.names));
      po.add("meaning", SourceValue::makeString(d.meaning));
      // The unit key is left out when the unit is null or empty.
      if (d.unit && *d.unit) po.add("unit", SourceValue::makeString(d.unit));
      if (d.names) {
        // The key tells a reader whether the names combine as flags or are single values.
        po.add(d.names->flags ? "flags" : "values", namesAsSource(*d.names));
      }
    }
  }
  return writeSource(root);
}

// [markdown] ----------------------------------------------------------------

namespace {

// Escapes each pipe so that cell text cannot split a Markdown table cell: "a|b" becomes "a\|b".
std::string cell(std::string s) {
  std::string out;
  for (char ch : s) out += ch == '|' ? std::string("\\|") : std::string(1, ch);
  return out;
}

// Produces the one-line input summary. For example, min 2, an unbounded max and one slot give "2
// or more: 0... role (families)", with the family names joined by "/".
std::string inputsLine(const InputSpec& in) {
  // A max of 0 means the class takes no inputs, so the count and the slot list are skipped.
  if (in.max == 0) return "none";
  std::string count = in.min == in.max       ? std::to_string(in.min)
                      : in.max >= kAnyInputs ? std::to_string(in.min) + " or more"
                                             : std::to_string(in.min) + " to " + std::to_string(in.max);
  std::string s = count + ": ";
  for (int k = 0; k < in.slotCount; ++k) {
    std::string fams;
    for (Family f : {Family::Float, Family::Bitmap, Family::Mesh, Family::Scene, Family::Render, Family::Array,
                     Family::Spline, Family::Text})
      if (in.slots[k].families & familyBit(f)) fams += (fams.empty() ? "" : "/") + std::string(familyName(f));
    // Marks the last slot with "..." under the same condition that writes "repeats" in the
    // catalogue, matching the header's note that "0..." repeats.
    const bool last = k + 1 == in.slotCount && in.max > in.slotCount;
    s += std::string(k ? "; " : "") + (last ? std::to_string(k) + "..." : std::to_string(k)) + " " + in.slots[k].role +
         " (" + fams + ")";
  }
  if (in.note) s += ". " + std::string(in.note);
  return s;
}

}  // namespace

// Groups classes under headings in the fixed section order, keeping catalogue order within each
// section. A class is printed only under a section whose family equals its own.
std::string catalogueMarkdown() {
  std::string md =
      "# Operator classes\n\n"
      "Generated from the class catalogue by `pelmar-show schema --markdown` (the build writes it to\n"
      "`build/docs/classes.md`; a test fails when this copy is stale). Per class: its type id, what it\n"
      "makes, its inputs (how many; the role and family of each, in input order; \"0...\" means the\n"
      "slot repeats) and its parameters in load order with the default an omitted one takes. An int\n"
      "with named values takes the name or the number; flags combine with `|`.\n";
  // The order of this table is the order of the headings in the document. It differs from the
  // family order used in the slot lists.
  const struct {
    Family family;
    const char* title;
  } sections[] = {{Family::Render, "Render"},
                  {Family::Scene, "Scene"},
                  {Family::Mesh, "Mesh"},
                  {Family::Bitmap, "Bitmap"},
                  {Family::Float, "Float, time and math"},
                  {Family::Array, "Array"},
                  {Family::Spline, "Spline"},
                  {Family::Text, "Text"}};
  for (const auto& sec : sections) {
    md += "\n## " + std::string(sec.title) + "\n";
    for (int i = 0; i < catalogueSize(); ++i) {
      const ClassInfo& c = catalogue()[i];
      if (c.family != sec.family) continue;
      md += "\n### " + std::string(c.name) + "\n\n";
      md += "Type " + std::to_string(c.id) + ". " + c.doc->summary + ".";
      // The field of the source that gives the own record ("value" for the
      // tagged float, "text" for the string).
      if (c.record == OwnRecord::TaggedFloat)
        md += " Source field: `value`.";
      else if (c.record == OwnRecord::String)
        md += " Source field: `text`.";
      else if (c.record == OwnRecord::Mesh)
        md += " Source field: `obj` or `mesh`.";
      else if (c.record == OwnRecord::Png)
        md += " Source field: `png` (and `keepBytes`).";
      else if (c.record != OwnRecord::None)
        md += " Source field: `" + std::string(recordName(c.record)) + "`.";
      md += "\n\nInputs: " + inputsLine(c.doc->inputs) + ".\n";
      // A class without parameters gets its summary and inputs but no table.
      if (!c.params[0].name) continue;
      md += "\n| parameter | kind | default | meaning | unit or values |\n|---|---|---|---|---|\n";
      for (int p = 0; c.params[p].name; ++p) {
        const ParamDoc& d = paramDoc(c, p);
        std::string unit = d.unit ? d.unit : "";
        if (d.names) {
          std::string v;
          for (int k = 0; k < d.names->count; ++k)
            v += (k ? ", " : "") + std::string("`") + d.names->values[k].name + "` " +
                 std::to_string(d.names->values[k].value);
          // Appends the names to any unit, separated by "; ". For example, unit "px" with names
          // a=1 and b=2 gives "px; `a` 1, `b` 2", with "flags: " before the names for a flag set.
          unit = (unit.empty() ? "" : unit + "; ") + (d.names->flags ? "flags: " : "") + v;
        }
        // Renders the default with the same writer as the JSON, so the table shows exactly what a
        // source would contain.
        std::string def = writeSource(defaultAsSource(c.params[p], d.names));
        // The writer's output ends with a newline, which would break the table row.
        def.pop_back();  // the newline
        md += "| " + std::string(c.params[p].name) + " | " + kindName(c.params[p].kind) + " | `" + cell(def) + "` | " +
              cell(d.meaning) + " | " + cell(unit) + " |\n";
      }
    }
  }
  return md;
}

// [schema] ------------------------------------------------------------------

namespace {

using SV = SourceValue;

SV str(const char* s) { return SV::makeString(s); }
// Refers to an entry of the root "definitions". Every name used here (operatorList, animation,
// link, bareTag, key, params_<class>, value_<kind>) is added in sourceJsonSchema.
SV defRef(const std::string& name) {
  SV o = SV::makeObject();
  o.add("$ref", SV::makeString("#/definitions/" + name));
  return o;
}
SV typed(const char* t) {
  SV o = SV::makeObject();
  o.add("type", str(t));
  return o;
}
// Fixes the array length by giving minItems and maxItems the same value n.
SV numberArray(int n, const char* itemType) {
  SV o = typed("array");
  o.add("items", typed(itemType));
  o.add("minItems", SV::makeInt(n));
  o.add("maxItems", SV::makeInt(n));
  return o;
}
// The options are taken by value and moved into the "anyOf" array.
SV anyOf(std::vector<SV> options) {
  SV o = SV::makeObject();
  SV& a = o.add("anyOf", SV::makeArray());
  for (SV& x : options) a.push(std::move(x));
  return o;
}
SV enumOf(std::initializer_list<const char*> names) {
  SV o = SV::makeObject();
  SV& e = o.add("enum", SV::makeArray());
  for (const char* n : names) e.push(str(n));
  return o;
}

// Float values may also be the strings of the special values.
SV floatConstant() { return anyOf({typed("number"), enumOf({"nan", "inf", "-inf"})}); }

// Gives the literal form a value of kind k may take. An int is bounded to the int32 range. A
// colour is a 6- or 8-digit hex string or 3 to 4 integers from 0 to 255. A string is plain text or
// an object holding only "hex".
SV constantFor(ParamKind k) {
  switch (k) {
    case ParamKind::Int: {
      SV o = typed("integer");
      o.add("minimum", SV::makeInt(INT32_MIN));
      o.add("maximum", SV::makeInt(INT32_MAX));
      return o;
    }
    case ParamKind::Float: return floatConstant();
    case ParamKind::Color: {
      SV s = typed("string");
      s.add("pattern", str("^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"));
      SV a = typed("array");
      SV item = typed("integer");
      item.add("minimum", SV::makeInt(0));
      item.add("maximum", SV::makeInt(255));
      a.add("items", std::move(item));
      a.add("minItems", SV::makeInt(3));
      a.add("maxItems", SV::makeInt(4));
      return anyOf({std::move(s), std::move(a)});
    }
    case ParamKind::Vector2Int: return numberArray(2, "integer");
    case ParamKind::Vector3Int: return numberArray(3, "integer");
    case ParamKind::Vector2Float: return numberArray(2, "number");
    case ParamKind::Vector3Float: return numberArray(3, "number");
    case ParamKind::Vector4Float: return numberArray(4, "number");
    case ParamKind::String: {
      SV hex = typed("object");
      SV& props = hex.add("properties", SV::makeObject());
      props.add("hex", typed("string"));
      hex.add("required", SV::makeArray()).push(str("hex"));
      hex.add("additionalProperties", SV::makeBool(false));
      return anyOf({typed("string"), std::move(hex)});
    }
  }
  // A kind not listed in the switch gets the empty schema, which accepts any value.
  return SV::makeObject();
}

// Colours and four-component float vectors are the only kinds that cannot be links; valueFor
// leaves out the link form for them.
bool linkable(ParamKind k) { return k != ParamKind::Color && k != ParamKind::Vector4Float; }

// Collects the forms a parameter value may take. A Float, for example, may be a number, "nan",
// "inf" or "-inf", an animation, a link or a bare tag. Strings cannot be animated, and every kind
// accepts a bare tag.
SV valueFor(ParamKind k) {
  std::vector<SV> forms;
  forms.push_back(constantFor(k));
  if (k != ParamKind::String) forms.push_back(defRef("animation"));
  if (linkable(k)) forms.push_back(defRef("link"));
  forms.push_back(defRef("bareTag"));
  return anyOf(std::move(forms));
}

// A key is either an object that must have time and value, with optional interpolation and
// tension, continuity and bias values, or a compact array of 2 to 3 items: [time, value] or [time,
// value, interpolation]. An interpolation may be given by name or as an integer.
SV keySchema() {
  SV obj = typed("object");
  SV& p = obj.add("properties", SV::makeObject());
  p.add("time", typed("number"));
  SV v = anyOf({typed("number"), typed("array"), typed("string")});
  v.add("description", str("a number, or one per component ([x, y, z] or \"#RRGGBBAA\")"));
  p.add("value", std::move(v));
  p.add("interpolation", anyOf({enumOf({"linear", "smooth", "step", "flat"}), typed("integer")}));
  p.add("tension", typed("number"));
  p.add("continuity", typed("number"));
  p.add("bias", typed("number"));
  p.add("flag", typed("integer"));
  SV& req = obj.add("required", SV::makeArray());
  req.push(str("time"));
  req.push(str("value"));
  obj.add("additionalProperties", SV::makeBool(false));
  SV arr = typed("array");
  arr.add("minItems", SV::makeInt(2));
  arr.add("maxItems", SV::makeInt(3));
  arr.add("description", str("[time, value] or [time, value, interpolation]"));
  return anyOf({std::move(obj), std::move(arr)});
}

// Describes one curve: "keys" is required, and "before" and "after" take a mapper name or an
// integer.
SV curveSchema() {
  SV o = typed("object");
  SV& p = o.add("properties", SV::makeObject());
  SV mapper = anyOf({enumOf({"constant", "cycle", "cycleWithOffset", "oscillate"}), typed("integer")});
  // add takes its value by value, so passing mapper as an lvalue gives "before" and "after" their
  // own copies.
  p.add("before", mapper);
  p.add("after", mapper);
  SV keys = typed("array");
  keys.add("items", defRef("key"));
  p.add("keys", std::move(keys));
  o.add("required", SV::makeArray()).push(str("keys"));
  o.add("additionalProperties", SV::makeBool(false));
  return o;
}

// Describes the keys common to every operator object; additionalProperties false rejects all other
// keys. "type" must be a catalogue class name. "params" is only an object here and is narrowed by
// one if/then rule per class, which refers to params_<class>.
SV operatorSchema() {
  SV o = typed("object");
  o.add("required", SV::makeArray()).push(str("type"));
  SV& p = o.add("properties", SV::makeObject());
  SV type = SV::makeObject();
  SV& names = type.add("enum", SV::makeArray());
  for (int i = 0; i < catalogueSize(); ++i) names.push(str(catalogue()[i].name));
  p.add("type", std::move(type));
  SV id = typed("string");
  id.add("minLength", SV::makeInt(1));
  p.add("id", std::move(id));
  p.add("params", typed("object"));
  p.add("inputs", defRef("operatorList"));
  // A maximum of -1 admits only negative counts.
  SV cc = typed("integer");
  cc.add("maximum", SV::makeInt(-1));
  p.add("childCount", std::move(cc));
  p.add("size", numberArray(2, "integer"));
  p.add("png", typed("string"));
  SV keep = typed("boolean");
  keep.add("description", SV::makeString("ExternalBitmap: embed the PNG byte for byte even when the player cannot "
                                         "show its kind (build converts palette, grey and 16-bit PNGs to 8-bit "
                                         "RGBA otherwise); dump writes it for such images"));
  p.add("keepBytes", std::move(keep));
  p.add("obj", typed("string"));
  p.add("mesh", anyOf({typed("string"), typed("object")}));
  p.add("value", valueFor(ParamKind::Float));
  p.add("text", valueFor(ParamKind::String));
  o.add("additionalProperties", SV::makeBool(false));
  SV& all = o.add("allOf", SV::makeArray());
  // Each rule's "if" matches only when "type" equals that class's name, so only one rule's "then"
  // applies to an operator.
  for (int i = 0; i < catalogueSize(); ++i) {
    const ClassInfo& c = catalogue()[i];
    SV& rule = all.push(SV::makeObject());
    SV& cond = rule.add("if", SV::makeObject());
    SV& cp = cond.add("properties", SV::makeObject());
    SV& ct = cp.add("type", SV::makeObject());
    ct.add("const", str(c.name));
    cond.add("required", SV::makeArray()).push(str("type"));
    SV& then = rule.add("then", SV::makeObject());
    then.add("description", SV::makeString(std::string(c.name) + ": " + c.doc->summary));
    then.add("properties", SV::makeObject()).add("params", defRef(std::string("params_") + c.name));
    // Only PNG classes require "png". Mesh classes accept "obj" or "mesh", but neither is required
    // by the schema.
    if (c.record == OwnRecord::Png) then.add("required", SV::makeArray()).push(str("png"));
  }
  return o;
}

// An int with named values: the number, a name (completed by editors), or a
// flag combination "a|b"; animations, links and bare tags as for any int.
SV namedIntValue(const ValueNames& names) {
  // Lists every name for editors to complete, and also joins the names with "|" for the flag
  // pattern.
  SV e = SV::makeObject();
  SV& list = e.add("enum", SV::makeArray());
  std::string alternatives;
  for (int i = 0; i < names.count; ++i) {
    list.push(str(names.values[i].name));
    alternatives += (i ? "|" : "") + std::string(names.values[i].name);
  }
  std::vector<SV> forms;
  forms.push_back(constantFor(ParamKind::Int));
  forms.push_back(std::move(e));
  // With names a and b, the pattern is ^(a|b)(\|(a|b))*$, which accepts "a", "b|a" or "a|b|a".
  // Only flag sets get this pattern.
  if (names.flags) {
    SV combo = typed("string");
    combo.add("pattern", SV::makeString("^(" + alternatives + ")(\\|(" + alternatives + "))*$"));
    forms.push_back(std::move(combo));
  }
  // A named int is still an int, so it accepts animations, links and bare tags like any int.
  forms.push_back(defRef("animation"));
  forms.push_back(defRef("link"));
  forms.push_back(defRef("bareTag"));
  return anyOf(std::move(forms));
}

// Adds one property per parameter, up to the entry with a null name. Named ints use namedIntValue
// directly. Other kinds wrap a $ref to value_<kind> in "allOf", so that "default" and
// "description" can sit beside it. additionalProperties false rejects parameter names the class
// does not have.
SV paramsSchema(const ClassInfo& c) {
  SV o = typed("object");
  SV& p = o.add("properties", SV::makeObject());
  for (int i = 0; c.params[i].name; ++i) {
    const ParamSpec& s = c.params[i];
    const ParamDoc& d = paramDoc(c, i);
    SV v = d.names ? namedIntValue(*d.names) : SV::makeObject();
    if (!d.names) v.add("allOf", SV::makeArray()).push(defRef(std::string("value_") + kindName(s.kind)));
    v.add("default", defaultAsSource(s, d.names));
    // The description reads "meaning (kind; unit; name = value, ...)", with "flags" before the
    // list for a flag set.
    std::string text = std::string(d.meaning) + " (" + kindName(s.kind);
    if (d.unit && *d.unit) text += std::string("; ") + d.unit;
    if (d.names) {
      text += d.names->flags ? "; flags " : "; ";
      for (int k = 0; k < d.names->count; ++k)
        text +=
            (k ? ", " : "") + std::string(d.names->values[k].name) + " = " + std::to_string(d.names->values[k].value);
    }
    v.add("description", SV::makeString(text + ")"));
    p.add(s.name, std::move(v));
  }
  o.add("additionalProperties", SV::makeBool(false));
  return o;
}

}  // namespace

// Builds the root schema: "graph" is required, and "loadingScreen" holds its own graph and links.
// The definitions added below must include every name that defRef points to, or the schema would
// hold references that resolve to nothing.
std::string sourceJsonSchema() {
  SV root = SV::makeObject();
  root.add("$schema", str("http://json-schema.org/draft-07/schema#"));
  root.add("title", str("pelmar show source"));
  root.add("type", str("object"));
  root.add("required", SV::makeArray()).push(str("graph"));
  SV& props = root.add("properties", SV::makeObject());
  props.add("$schema", typed("string"));
  SV ls = typed("object");
  SV& lsp = ls.add("properties", SV::makeObject());
  lsp.add("graph", defRef("operatorList"));
  lsp.add("links", defRef("links"));
  ls.add("additionalProperties", SV::makeBool(false));
  props.add("loadingScreen", std::move(ls));
  props.add("graph", defRef("operatorList"));
  props.add("links", defRef("links"));
  props.add("timeline", defRef("timeline"));
  props.add("settings", defRef("settings"));
  props.add("progressTotal", typed("integer"));
  SV tb = typed("string");
  // Allows only an even number of hex digits, for example "0aFF"; the empty string also matches.
  tb.add("pattern", str("^([0-9a-fA-F]{2})*$"));
  props.add("trailingBytes", std::move(tb));
  props.add("editor", typed("object"));  // the editor's own settings (tempo), ignored by build
  root.add("additionalProperties", SV::makeBool(false));

  SV& defs = root.add("definitions", SV::makeObject());
  SV list = typed("array");
  list.add("items", defRef("operator"));
  defs.add("operatorList", std::move(list));
  defs.add("operator", operatorSchema());
  for (int i = 0; i < catalogueSize(); ++i)
    defs.add(std::string("params_") + catalogue()[i].name, paramsSchema(catalogue()[i]));
  // paramsSchema refers to value_<kindName> for each parameter without names, so every kind a
  // parameter uses needs an entry here.
  for (ParamKind k :
       {ParamKind::Int, ParamKind::Float, ParamKind::Color, ParamKind::Vector2Int, ParamKind::Vector2Float,
        ParamKind::Vector3Int, ParamKind::Vector3Float, ParamKind::Vector4Float, ParamKind::String})
    defs.add(std::string("value_") + kindName(k), valueFor(k));

  SV link = typed("object");
  link.add("properties", SV::makeObject()).add("link", typed("string"));
  link.add("required", SV::makeArray()).push(str("link"));
  link.add("additionalProperties", SV::makeBool(false));
  defs.add("link", std::move(link));

  SV bare = typed("object");
  SV tag = typed("integer");
  // A bare tag is an integer from 1 to 255.
  tag.add("minimum", SV::makeInt(1));
  tag.add("maximum", SV::makeInt(255));
  bare.add("properties", SV::makeObject()).add("tag", std::move(tag));
  bare.add("required", SV::makeArray()).push(str("tag"));
  bare.add("additionalProperties", SV::makeBool(false));
  defs.add("bareTag", std::move(bare));

  defs.add("key", keySchema());
  SV components = typed("object");
  SV compList = typed("array");
  compList.add("items", curveSchema());
  components.add("properties", SV::makeObject()).add("components", std::move(compList));
  components.add("required", SV::makeArray()).push(str("components"));
  components.add("additionalProperties", SV::makeBool(false));
  // An animation is either one curve or an object whose "components" hold one curve per component.
  defs.add("animation", anyOf({curveSchema(), std::move(components)}));

  // Each link needs a target and a source. "position" is optional and must not be negative.
  SV links = typed("array");
  SV lk = typed("object");
  SV& lkp = lk.add("properties", SV::makeObject());
  lkp.add("target", typed("string"));
  lkp.add("source", typed("string"));
  SV pos = typed("integer");
  pos.add("minimum", SV::makeInt(0));
  lkp.add("position", std::move(pos));
  SV& lkr = lk.add("required", SV::makeArray());
  lkr.push(str("target"));
  lkr.push(str("source"));
  lk.add("additionalProperties", SV::makeBool(false));
  links.add("items", std::move(lk));
  defs.add("links", std::move(links));

  // A clip needs operator, start and end. "offset" and "scale" are optional; all four numbers also
  // accept the "nan"/"inf" strings.
  SV clip = typed("object");
  SV& cp = clip.add("properties", SV::makeObject());
  cp.add("operator", typed("string"));
  for (const char* f : {"start", "end", "offset", "scale"}) cp.add(f, floatConstant());
  SV& cr = clip.add("required", SV::makeArray());
  for (const char* f : {"operator", "start", "end"}) cr.push(str(f));
  clip.add("additionalProperties", SV::makeBool(false));
  SV clips = typed("array");
  clips.add("items", std::move(clip));
  // A timeline entry is either an array of clips or an object with optional "clips" and a negative
  // "count".
  SV emptyTrack = typed("object");
  SV& etp = emptyTrack.add("properties", SV::makeObject());
  etp.add("clips", typed("array"));
  SV neg = typed("integer");
  neg.add("maximum", SV::makeInt(-1));
  etp.add("count", std::move(neg));
  emptyTrack.add("additionalProperties", SV::makeBool(false));
  SV timeline = typed("array");
  timeline.add("items", anyOf({std::move(clips), std::move(emptyTrack)}));
  defs.add("timeline", std::move(timeline));

  SV settings = typed("object");
  SV& sp = settings.add("properties", SV::makeObject());
  // Each entry of kSettingNames becomes an optional string property, and "extra" is a list of
  // strings.
  for (const char* n : kSettingNames) sp.add(n, typed("string"));
  SV extra = typed("array");
  extra.add("items", typed("string"));
  sp.add("extra", std::move(extra));
  settings.add("additionalProperties", SV::makeBool(false));
  defs.add("settings", std::move(settings));
  return writeSource(root);
}

}  // namespace pelmar::show
