// ShowGenerator: random valid shows (as ShowModel) that reach every corner
// of the format: all tags, special floats, raw counts, assets, both graphs.
// Links always come from a later operator, so no generated graph is cyclic.
#pragma once
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "show/show_model.h"

namespace pelmar::show::testing {

// Draws random but format-valid shows from one std::mt19937 stream, so the same seed and png
// always produce the same show.
class ShowGenerator {
 public:
  // The png bytes are copied and attached to every operator whose own record is a PNG.
  ShowGenerator(uint32_t seed, const std::vector<uint8_t>& png) : rng_(seed), png_(png) {}

  // Fills an optional loading graph (one chance in two) and the main graph, then adds six plain
  // roots numbered after the main graph's operators. Example: seven operators in main give first =
  // 8, FloatOperators 8..12, ArrayConstant 13 and total = 13.
  std::unique_ptr<ShowModel> make() {
    auto show = std::make_unique<ShowModel>();
    if (chance(2)) {
      show->hasLoading = true;
      fillGraph(show->loading, true);
    }
    fillGraph(show->main, false);
    // Operators that can receive the settings binding.
    const int first = int(count(show->main)) + 1;
    for (int i = 0; i < 5; ++i) show->main.roots.push_back(plain(TypeIds::FloatOperator, first + i));
    show->main.roots.push_back(plain(TypeIds::ArrayConstant, first + 5));
    const int total = first + 5;
    if (chance(3)) {
      // Either 1..6 bindings or 6..8 bindings, so both the short case and the case that reaches
      // past the six added roots occur.
      const int n = chance(2) ? 1 + int(next(6)) : 6 + int(next(3));
      for (int i = 0; i < n; ++i)
        show->settings.push_back({i < 6 ? first + i : 1 + int32_t(next(uint32_t(total))), "", 0});
    }
    // Zero to three tracks; one track in four carries only a negative count from -1 to -5 instead
    // of clips.
    for (uint32_t t = next(4); t > 0; --t) {
      Track track;
      if (chance(4)) {
        track.negativeCount = -1 - int32_t(next(5));
      } else {
        // Each clip names an operator from 1..total and takes four floats that may be special
        // values.
        for (uint32_t c = 1 + next(3); c > 0; --c)
          track.clips.push_back(
              {1 + int32_t(next(uint32_t(total))), "", anyFloat(), anyFloat(), anyFloat(), anyFloat(), 0});
      }
      show->timeline.push_back(std::move(track));
    }
    if (chance(5)) {
      show->progressTotalGiven = true;
      // The whole 32-bit draw is reinterpreted as int32_t, so negative totals occur too.
      show->progressTotal = int32_t(rng_());
    }
    // One to six trailing bytes after the show.
    if (chance(5))
      for (uint32_t i = 1 + next(6); i > 0; --i) show->trailing.push_back(uint8_t(rng_()));
    return show;
  }

 private:
  // next(0) returns 0 rather than dividing by zero, so callers may pass a size that can be 0;
  // chance(n) is true once in n draws.
  uint32_t next(uint32_t n) { return n ? rng_() % n : 0; }
  bool chance(uint32_t n) { return next(n) == 0; }

  // One draw in six takes one of six fixed bit patterns, one in six takes 32 random bits, and the
  // other four return a small fraction. Example: next(2001) = 1500 and next(64) = 3 give (1500 -
  // 1000) / 4 = 125.
  float anyFloat() {
    static const uint32_t kSpecial[] = {0x80000000u, 0x00000001u, 0x7f800000u, 0xff800000u, 0x7fc00000u, 0xffc00005u};
    uint32_t bits;
    switch (next(6)) {
      case 0: bits = kSpecial[next(6)]; break;
      case 1: bits = rng_(); break;
      default: return float(int(next(2001)) - 1000) / float(1 + next(64));
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }

  // Counts operators by an iterative depth-first walk over roots and their inputs; links are
  // stored apart from the trees and add no operators.
  static size_t count(const GraphModel& g) {
    size_t n = 0;
    std::vector<const OpNode*> stack;
    for (auto& r : g.roots) stack.push_back(r.get());
    while (!stack.empty()) {
      const OpNode* op = stack.back();
      stack.pop_back();
      ++n;
      for (auto& in : op->inputs) stack.push_back(in.get());
    }
    return n;
  }

  // Gives each parameter a value whose first float is its index (0, 1, 2, ...), which keeps the
  // added roots simple and predictable.
  std::unique_ptr<OpNode> plain(TypeId id, int number) {
    auto op = std::make_unique<OpNode>();
    op->cls = classInfo(id);
    op->number = number;
    for (int i = 0; op->cls->params[i].name; ++i) {
      Value v;
      v.floats[0] = float(i);
      op->params.push_back(v);
    }
    return op;
  }

  // Draws uniformly from the catalogue and, when render is set, redraws until it gets a class of
  // the Render family.
  const ClassInfo* randomClass(bool render) {
    for (;;) {
      const ClassInfo* c = &catalogue()[next(uint32_t(catalogueSize()))];
      if (!render || c->family == Family::Render) return c;
    }
  }

  // Depth 0 makes 1..4 roots, depths 1..3 make 0..2 inputs and depth 4 makes none, so a tree is at
  // most five levels deep; at most 30 operators are made per graph. An operator gets its number
  // before its inputs are grown, so every input has a higher number than its owner.
  void grow(std::vector<std::unique_ptr<OpNode>>& out, int depth, bool renderFirst) {
    const uint32_t n = depth == 0 ? 1 + next(4) : (depth < 4 ? next(3) : 0);
    for (uint32_t i = 0; i < n && ops_.size() < 30; ++i) {
      auto op = std::make_unique<OpNode>();
      // Only the first root at depth 0 is forced to be a render class, because children are grown
      // with renderFirst false.
      op->cls = randomClass(renderFirst && i == 0);
      op->number = int32_t(ops_.size()) + 1;
      ops_.push_back(op.get());
      grow(op->inputs, depth + 1, false);
      // One input-less operator in six gets a negative child count from -1 to -3.
      if (op->inputs.empty() && chance(6)) op->negativeChildCount = -1 - int32_t(next(3));
      out.push_back(std::move(op));
    }
  }

  // A link source for `owner`'s value of this kind: a later operator (so no
  // cycle can form) of the kind the link needs, or null.
  const OpNode* linkSource(ParamKind kind, const OpNode* owner) {
    // Only operators numbered above the owner qualify.
    std::vector<const OpNode*> fits;
    for (const OpNode* op : ops_) {
      if (op->number <= owner->number) continue;
      const TypeId id = op->cls->id;
      // Int and Float values link to Float-family operators other than the two adapters;
      // two-component kinds link to Float2Adapter, three-component kinds to Float3Adapter, strings
      // to Text-family operators, and any other kind finds no source.
      const bool floatOp =
          op->cls->family == Family::Float && id != TypeIds::Float2Adapter && id != TypeIds::Float3Adapter;
      switch (kind) {
        case ParamKind::Int:
        case ParamKind::Float:
          if (floatOp) fits.push_back(op);
          break;
        case ParamKind::Vector2Int:
        case ParamKind::Vector2Float:
          if (id == TypeIds::Float2Adapter) fits.push_back(op);
          break;
        case ParamKind::Vector3Int:
        case ParamKind::Vector3Float:
          if (id == TypeIds::Float3Adapter) fits.push_back(op);
          break;
        case ParamKind::String:
          if (op->cls->family == Family::Text) fits.push_back(op);
          break;
        default: break;
      }
    }
    return fits.empty() ? nullptr : fits[next(uint32_t(fits.size()))];
  }

  // With a shape, copies its key layout and redraws only the key values, so all components of one
  // value can share key times and settings.
  Curve curve(const Curve* shape) {
    Curve c;
    if (shape) {
      c = *shape;
      for (Key& k : c.keys) k.value = anyFloat();
      return c;
    }
    // One curve in eight gets an arbitrary 32-bit `before` value; otherwise before and after are
    // 0..3, and there are 0..3 keys.
    c.before = chance(8) ? int32_t(rng_()) : int32_t(next(4));
    c.after = int32_t(next(4));
    for (uint32_t k = next(4); k > 0; --k)
      c.keys.push_back({anyFloat(), anyFloat(), anyFloat(), anyFloat(), anyFloat(), uint8_t(chance(5) ? rng_() : 0),
                        uint8_t(chance(8) ? rng_() : next(4))});
    return c;
  }

  // r = 5 or 6 makes a keyed curve (tag 1) unless the kind is String, r = 7 or 8 makes a link (tag
  // 2) when linkSource finds one, r = 9 makes a bare tag, and every other case, including a failed
  // link, falls through to plain random data.
  Value value(ParamKind kind, const OpNode* owner) {
    Value v;
    const int n = kindComponents(kind);
    const uint32_t r = next(10);
    if (r >= 5 && r <= 6 && kind != ParamKind::String) {
      v.tag = 1;
      const bool shared = chance(2);
      // With `shared`, every component after the first takes the first curve's layout.
      for (int k = 0; k < n; ++k) v.curves.push_back(curve(shared && k ? &v.curves[0] : nullptr));
      return v;
    }
    if (r >= 7 && r <= 8) {
      if (const OpNode* src = linkSource(kind, owner)) {
        v.tag = 2;
        v.linkNumber = src->number;
        return v;
      }
    }
    if (r == 9) {
      // A String gets tag 1 half the time; otherwise 3 + next(253) gives 3..255, which skips tags
      // 0, 1 and 2.
      v.tag = uint8_t(kind == ParamKind::String && chance(2) ? 1 : 3 + next(253));
      return v;
    }
    for (int k = 0; k < 4; ++k) {
      // Colour components stay in 0..255; other kinds take any 32-bit value.
      v.ints[k] = kind == ParamKind::Color ? int32_t(next(256)) : int32_t(rng_());
      v.floats[k] = anyFloat();
    }
    // Zero to five characters drawn from 1..255, so the text never holds a NUL.
    for (uint32_t k = next(6); k > 0; --k) v.text += char(1 + next(255));
    return v;
  }

  // Positions, normals, colours and refs always have at least one entry, so their indices in each
  // ref are valid; tangents, binormals and uvs may be empty.
  MeshRecord mesh() {
    MeshRecord m;
    for (uint32_t i = 1 + next(5); i > 0; --i) m.positions.push_back({anyFloat(), anyFloat(), anyFloat()});
    for (uint32_t i = 1 + next(3); i > 0; --i) m.normals.push_back({anyFloat(), anyFloat(), anyFloat()});
    for (uint32_t i = next(3); i > 0; --i) m.tangents.push_back({anyFloat(), anyFloat(), anyFloat()});
    for (uint32_t i = next(3); i > 0; --i) m.binormals.push_back({anyFloat(), anyFloat(), anyFloat()});
    for (uint32_t i = 1 + next(3); i > 0; --i)
      m.colors.push_back({uint8_t(rng_()), uint8_t(rng_()), uint8_t(rng_()), uint8_t(rng_())});
    for (uint32_t i = next(4); i > 0; --i) m.uvs.push_back({anyFloat(), anyFloat()});
    for (uint32_t i = 1 + next(6); i > 0; --i) {
      MeshRef r;
      r.position = int32_t(next(uint32_t(m.positions.size())));
      r.normal = int32_t(next(uint32_t(m.normals.size())));
      // A ref has no tangent (-1) when there are none, and half the time otherwise; the same holds
      // for binormals.
      r.tangent = m.tangents.empty() || chance(2) ? -1 : int32_t(next(uint32_t(m.tangents.size())));
      r.binormal = m.binormals.empty() || chance(2) ? -1 : int32_t(next(uint32_t(m.binormals.size())));
      r.color = int32_t(next(uint32_t(m.colors.size())));
      if (!m.uvs.empty())
        for (uint32_t k = next(3); k > 0; --k) r.uvs.push_back(int32_t(next(uint32_t(m.uvs.size()))));
      m.refs.push_back(std::move(r));
    }
    for (uint32_t i = next(4); i > 0; --i) {
      std::vector<int32_t> face;
      // Each face has three or four ref indices, all below refs.size(), which is at least 1.
      for (uint32_t k = 3 + next(2); k > 0; --k) face.push_back(int32_t(next(uint32_t(m.refs.size()))));
      m.faces.push_back(std::move(face));
    }
    return m;
  }

  // Clearing ops_ restarts numbering at 1 for each graph. Own records and parameters are filled
  // only after the whole tree exists, since linkSource must see every operator numbered after the
  // owner.
  void fillGraph(GraphModel& g, bool loading) {
    ops_.clear();
    grow(g.roots, 0, loading);
    for (OpNode* op : ops_) {
      switch (op->cls->record) {
        case OwnRecord::Size:
          // Each side is 1..8192.
          op->size[0] = 1 + int32_t(next(8192));
          op->size[1] = 1 + int32_t(next(8192));
          break;
        case OwnRecord::Png: op->png = png_; break;
        case OwnRecord::Mesh: op->mesh = mesh(); break;
        case OwnRecord::TaggedFloat: op->value = value(ParamKind::Float, op); break;
        case OwnRecord::String: op->value = value(ParamKind::String, op); break;
        case OwnRecord::None: break;
      }
      for (int i = 0; op->cls->params[i].name; ++i) op->params.push_back(value(op->cls->params[i].kind, op));
    }
    // Needs more than one operator so a target always has a later source. Example with 10
    // operators: target = 1 + next(9) lies in 1..9; for target 4, source = 5 + next(6) lies in
    // 5..10.
    for (uint32_t i = next(4); i > 0 && ops_.size() > 1; --i) {
      const int32_t target = 1 + int32_t(next(uint32_t(ops_.size() - 1)));
      const int32_t source = target + 1 + int32_t(next(uint32_t(ops_.size()) - uint32_t(target)));
      g.links.push_back({target, source, int32_t(next(6)), "", "", 0});
    }
  }

  // Every random decision draws from this one engine, in call order.
  std::mt19937 rng_;
  std::vector<uint8_t> png_;
  // Non-owning pointers to the operators of the graph being filled; entry i holds operator number
  // i + 1, and the graph's unique_ptrs keep them alive.
  std::vector<OpNode*> ops_;
};

}  // namespace pelmar::show::testing
