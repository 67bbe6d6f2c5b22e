// The memory estimate of a loaded graph, from the same size rules the classes
// use when they allocate (render target and fxResize sizes, shadow maps,
// render texture bytes); it lives here because it needs every family.
//
// [reading]  parameters at their largest: animated counts and sizes by their keys
// [sizes]    the bitmap sizing rules, mesh vertex counts, array counts, text
//            lengths, render output sizes
// [walk]     estimateMemory: one entry per operator that will hold a buffer
#include "graph/memory_estimate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "bitmap/bitmap_operator.h"
#include "graph/animation.h"
#include "graph/array_base.h"
#include "graph/catalogue.h"
#include "graph/operator.h"
#include "graph/params.h"
#include "gpu/render_texture.h"
#include "mesh/mesh_operator.h"
#include "render/effects_blur.h"
#include "render/render_target.h"
#include "scene/lights.h"
#include "signal/text.h"

namespace pelmar {

namespace {

// ---------------------------------------------------------------------------
// [reading]

// Without a GL context (pelmar-show check) the limit is the largest any
// implementation gives.
constexpr int32_t kFallbackTextureSide = 16384;
// Counts above which the array classes make an empty array.
constexpr int64_t kMaxArrayElements = int64_t(1) << 24;
// sizeof(MeshVertex), the record every mesh holds per vertex.
constexpr uint64_t kVertexBytes = 68;
// A particle system's bytes per particle: four quad corners of six floats
// plus the particle's own state (at most 32 bytes), and per attractor point.
constexpr uint64_t kParticleBytes = 4 * 24 + 32;
constexpr uint64_t kAttractorBytes = 12;
// Counts above which the particle systems make nothing.
constexpr int64_t kMaxParticleCount = 1000000;
constexpr int64_t kMaxAttractorCount = 65536;
// Text lengths are added up to this and no further (a lattice of joins
// doubles a length with every level).
constexpr uint64_t kTextCeiling = uint64_t(1) << 50;

struct Size2 {
  int64_t w = 0, h = 0;
};

std::string sizeText(int64_t w, int64_t h) { return std::to_string(w) + " \u00d7 " + std::to_string(h); }

const char* className(const Operator* op) {
  const ClassInfo* info = classInfo(op->typeId());
  return info ? info->name : "?";
}

Family familyOf(const Operator* op) {
  const ClassInfo* info = classInfo(op->typeId());
  return info ? info->family : Family::Float;
}

int32_t textureSideLimit() {
  const int32_t side = maxRenderTextureSide();
  return side > 0 ? side : kFallbackTextureSide;
}

// The embedded parameter called `name`, found through the class's table so
// the estimate follows the tables rather than repeating their order.
Operator* paramNamed(const Operator* op, const char* name) {
  const ClassInfo* info = classInfo(op->typeId());
  if (!info || !info->params) return nullptr;
  for (int i = 0; info->params[i].name && i < op->paramCount(); ++i)
    if (std::string_view(info->params[i].name) == name) return op->param(i);
  return nullptr;
}

// An int parameter at its largest: its value now, and where an animation
// curve drives it, the largest of its keys (a count animated from 0 upward
// is counted at its top, not at time 0).
int64_t largestInt(IntOperator* p) {
  if (!p) return 0;
  int64_t v = p->getValue();
  if (p->inputs.size() == 1)
    if (auto* curve = dynamic_cast<AnimationOperator*>(p->inputs[0]))
      for (const CurveKey& k : curve->keys()) v = std::max<int64_t>(v, roundToInt(k.value));
  return v;
}

int64_t intParam(const Operator* op, const char* name) {
  return largestInt(dynamic_cast<IntOperator*>(paramNamed(op, name)));
}

// A vector of ints, each component at its largest.
void vecIntParam(const Operator* op, const char* name, int n, int64_t out[3]) {
  out[0] = out[1] = out[2] = 0;
  Operator* p = paramNamed(op, name);
  if (!p) return;
  for (int c = 0; c < n && c < p->paramCount(); ++c) out[c] = largestInt(dynamic_cast<IntOperator*>(p->param(c)));
}

// Caps a count just above the mesh limit so products of a few stay in 64 bits.
int64_t capped(int64_t n) { return std::clamp<int64_t>(n, 0, kMaxMeshVertices + 1); }

// ---------------------------------------------------------------------------
// [sizes]

class Estimator {
 public:
  Estimator(int32_t screenW, int32_t screenH) : screen_{screenW, screenH}, side_(textureSideLimit()) {}

  void add(Operator* op, MemoryEstimate& out) {
    switch (familyOf(op)) {
      case Family::Bitmap: {
        const Size2 s = bitmapSize(op);
        out.add(std::string(className(op)) + " of " + sizeText(s.w, s.h), uint64_t(s.w * s.h) * 4);
        break;
      }
      case Family::Mesh: {
        const int64_t v = meshVertices(op);
        if (v > 0)
          out.add(std::string(className(op)) + " of " + std::to_string(v) + " vertices", uint64_t(v) * kVertexBytes);
        break;
      }
      case Family::Array: {
        const int64_t n = arrayCount(op);
        uint64_t bytes = uint64_t(n) * 4;
        // A transform also keeps its window (the input's length) and works in
        // a complex buffer of twice that length while it runs.
        if (op->typeId() == TypeIds::ArrayFFT) bytes += uint64_t(n) * 2 * 4 * 3;
        if (n > 0) out.add(std::string(className(op)) + " of " + std::to_string(n) + " values", bytes);
        break;
      }
      case Family::Text: {
        const uint64_t n = textLength(op);
        if (n > 0) out.add(std::string(className(op)) + " of " + std::to_string(n) + " characters", n + 1);
        break;
      }
      case Family::Render: addRender(op, out); break;
      case Family::Scene:
        addParticles(op, out);
        addShadowMap(op, out);
        break;
      default: break;
    }
  }

 private:
  // The size a bitmap operator's buffer takes: its own record or image as
  // loaded, else its bitmap input 0's size, else the default size.
  Size2 bitmapSize(Operator* op) {
    auto it = bitmapMemo_.find(op);
    if (it != bitmapMemo_.end()) return it->second;
    Size2 s{DefaultBitmapSize.width, DefaultBitmapSize.height};
    const ClassInfo* info = classInfo(op->typeId());
    auto* self = dynamic_cast<BitmapOperator*>(op);
    if (self && info && (info->record == OwnRecord::Size || info->record == OwnRecord::Png)) {
      s = {self->getBitmap().width, self->getBitmap().height};
    } else if (op->typeId() == TypeIds::RenderText && op->inputs.size() != 2) {
      // One font sheet or none: the default size.
    } else if (Operator* in = op->inputs.empty() ? nullptr : op->inputs[0]; in && dynamic_cast<BitmapOperator*>(in)) {
      s = bitmapSize(in);
    }
    bitmapMemo_[op] = s;
    return s;
  }

  // Vertices a mesh operator builds, by the rules of its builder (empty
  // above the mesh limit).
  int64_t meshVertices(Operator* op) {
    auto it = meshMemo_.find(op);
    if (it != meshMemo_.end()) return it->second;
    int64_t v = 0;
    int64_t g[3];
    auto input = [&](size_t i) -> int64_t {
      Operator* in = i < op->inputs.size() ? op->inputs[i] : nullptr;
      return in && dynamic_cast<MeshOperator*>(in) ? meshVertices(in) : 0;
    };
    switch (op->typeId()) {
      case TypeIds::Point: v = 1; break;
      case TypeIds::Line: v = 2 * capped(intParam(op, "segments")); break;
      case TypeIds::Plane:
      case TypeIds::Sphere:
        vecIntParam(op, "gridPoints", 2, g);
        if (g[0] >= 2 && g[1] >= 2) v = 4 * capped(g[0] - 1) * capped(g[1] - 1);
        break;
      case TypeIds::Torus:
        vecIntParam(op, "segments", 2, g);
        if (g[0] >= 1 && g[1] >= 1) v = 4 * capped(g[0]) * capped(g[1]);
        break;
      case TypeIds::Cube: {
        vecIntParam(op, "segments", 3, g);
        const int64_t cx = g[0] >= 2 ? capped(g[0] - 1) : 0, cy = g[1] >= 2 ? capped(g[1] - 1) : 0,
                      cz = g[2] >= 2 ? capped(g[2] - 1) : 0;
        v = 8 * (cy * cx + cy * cz + cz * cx);
        break;
      }
      case TypeIds::ExternalMesh:
        if (auto* m = dynamic_cast<MeshOperator*>(op)) v = m->mesh().vertexCount();
        break;
      case TypeIds::MeshAdd:
        for (size_t i = 0; i < op->inputs.size() && v <= kMaxMeshVertices; ++i) v += input(i);
        break;
      case TypeIds::MeshMultiply:
      case TypeIds::MeshMultiplyRandom: v = capped(intParam(op, "copies")) * input(0); break;
      default:  // the modifiers that keep their input's vertices
        v = input(0);
        break;
    }
    if (v < 0 || v > kMaxMeshVertices) v = 0;
    meshMemo_[op] = v;
    return v;
  }

  // Elements an array operator holds: its own count at its largest, else
  // (the base rule) its array input 0's count or 512; a transform holds half
  // of a power-of-two input.
  int64_t arrayCount(Operator* op) {
    auto it = arrayMemo_.find(op);
    if (it != arrayMemo_.end()) return it->second;
    int64_t n = 0;
    Operator* in = op->inputs.empty() ? nullptr : op->inputs[0];
    const bool arrayInput = in && dynamic_cast<ArrayOperator*>(in);
    if (paramNamed(op, "count")) {
      n = intParam(op, "count");
    } else if (op->typeId() == TypeIds::ArrayFFT) {
      const int64_t m = arrayInput ? arrayCount(in) : 0;
      n = m > 0 && (m & (m - 1)) == 0 ? m / 2 : 0;
    } else if (arrayInput) {
      n = arrayCount(in);
    } else if (auto* a = dynamic_cast<ArrayOperator*>(op)) {
      n = a->elementCount();
    }
    if (n < 0 || n > kMaxArrayElements) n = 0;
    arrayMemo_[op] = n;
    return n;
  }

  // Characters a text operator holds, by what each class makes of its text
  // inputs: a join adds them up, a blend takes the longest, a substring or
  // split at most its input, a formatted number at most its bound.
  uint64_t textLength(Operator* op) {
    auto it = textMemo_.find(op);
    if (it != textMemo_.end()) return it->second;
    uint64_t n = 0;
    auto inputLength = [&](size_t i) -> uint64_t {
      Operator* in = op->inputs[i];
      return in && familyOf(in) == Family::Text ? textLength(in) : 0;
    };
    switch (op->typeId()) {
      case TypeIds::TextAdd:
        for (size_t i = 0; i < op->inputs.size(); ++i) n = std::min(kTextCeiling, n + inputLength(i));
        break;
      case TypeIds::TextBlend:
      case TypeIds::TextSub:
      case TypeIds::TextSubLine:
      case TypeIds::TextLineScroller:
        for (size_t i = 0; i < op->inputs.size(); ++i) n = std::max(n, inputLength(i));
        break;
      case TypeIds::TextFromFloat: n = kMaxFormattedLength; break;
      default:
        // A plain text: its own, or the text it is linked to (read by length,
        // never computed here).
        if (!op->inputs.empty())
          n = inputLength(0);
        else if (auto* s = dynamic_cast<StringOperator*>(op))
          n = std::strlen(s->getText());
        break;
    }
    textMemo_[op] = n;
    return n;
  }

  // A render operator's output size: a target's own size (the screen in
  // screen mode), a scene's the screen, an uploaded bitmap's its bitmap,
  // fxResize its own, everything else its input 0's.
  Size2 renderSize(Operator* op) {
    auto it = renderMemo_.find(op);
    if (it != renderMemo_.end()) return it->second;
    Size2 s;
    switch (op->typeId()) {
      case TypeIds::RenderTarget: s = intParam(op, "mode") == 0 ? screen_ : targetSize(op); break;
      case TypeIds::SceneToRender: s = screen_; break;
      case TypeIds::BitmapToRender:
        if (!op->inputs.empty() && op->inputs[0] && dynamic_cast<BitmapOperator*>(op->inputs[0]))
          s = bitmapSize(op->inputs[0]);
        break;
      case TypeIds::fxResize: {
        const RenderSize r = fxResizeSize(int32_t(std::min<int64_t>(intParam(op, "width"), INT32_MAX)),
                                          int32_t(std::min<int64_t>(intParam(op, "height"), INT32_MAX)), side_);
        s = {r.width, r.height};
        break;
      }
      default:
        if (!op->inputs.empty() && op->inputs[0] && familyOf(op->inputs[0]) == Family::Render)
          s = renderSize(op->inputs[0]);
        break;
    }
    renderMemo_[op] = s;
    return s;
  }

  Size2 targetSize(const Operator* op) {
    const RenderSize r = renderTargetSize(int32_t(std::min<int64_t>(intParam(op, "width"), INT32_MAX)),
                                          int32_t(std::min<int64_t>(intParam(op, "height"), INT32_MAX)), side_);
    return r.positive() ? Size2{r.width, r.height} : Size2{};
  }

  // The particle systems hold their particles and quads in main memory; a
  // count or attractor count out of bounds makes nothing.
  void addParticles(Operator* op, MemoryEstimate& out) {
    if (op->typeId() != TypeIds::SceneDustParticles && op->typeId() != TypeIds::SceneParticleSphere) return;
    const int64_t n = intParam(op, "count");
    if (n <= 0 || n > kMaxParticleCount) return;
    int64_t attractors = 0;
    if (op->typeId() == TypeIds::SceneParticleSphere) {
      attractors = intParam(op, "attractorCount");
      if (attractors > kMaxAttractorCount) return;
      attractors = std::max<int64_t>(attractors, 0);
    }
    out.add(std::string(className(op)) + " of " + std::to_string(n) + " particles",
            uint64_t(n) * kParticleBytes + uint64_t(attractors) * kAttractorBytes);
  }

  // A spot light's depth map (a colour and a depth texture of its side).
  void addShadowMap(Operator* op, MemoryEstimate& out) {
    if (op->typeId() != TypeIds::SceneSpotLight) return;
    const int32_t side = shadowMapSide(int32_t(std::min<int64_t>(intParam(op, "shadowMapSize"), INT32_MAX)), side_);
    if (side > 0)
      out.add("SceneSpotLight shadow map of " + sizeText(side, side), renderTextureBytes({side, side}, true, 0));
  }

  void addRender(Operator* op, MemoryEstimate& out) {
    switch (op->typeId()) {
      case TypeIds::RenderTarget: {
        if (intParam(op, "mode") != 1) return;
        const Size2 s = targetSize(op);
        const int64_t samples = std::clamp<int64_t>(intParam(op, "samples"), 0, 16);
        out.add("RenderTarget of " + sizeText(s.w, s.h),
                renderTextureBytes({int32_t(s.w), int32_t(s.h)}, true, int32_t(samples)));
        return;
      }
      case TypeIds::SceneToRender:
      case TypeIds::Layer2D:
      case TypeIds::RenderMerge: return;  // they draw into their output and hold no texture
      default: {
        const Size2 s = renderSize(op);
        if (s.w > 0 && s.h > 0)
          out.add(std::string(className(op)) + " texture of " + sizeText(s.w, s.h), uint64_t(s.w * s.h) * 4);
        return;
      }
    }
  }

  Size2 screen_;
  int32_t side_;
  std::unordered_map<Operator*, Size2> bitmapMemo_, renderMemo_;
  std::unordered_map<Operator*, int64_t> meshMemo_, arrayMemo_;
  std::unordered_map<Operator*, uint64_t> textMemo_;
};

}  // namespace

// ---------------------------------------------------------------------------
// [walk]

MemoryEstimate estimateMemory(const std::vector<Operator*>& operators, int32_t screenWidth, int32_t screenHeight) {
  MemoryEstimate e;
  Estimator walk(screenWidth, screenHeight);
  // Grouping by text is linear per group; shows hold at most a few hundred
  // distinct sizes, so a map keeps it fast on graphs of 9,999 operators.
  std::unordered_map<std::string, size_t> index;
  for (Operator* op : operators) {
    if (!op) continue;
    MemoryEstimate one;
    walk.add(op, one);
    for (const MemoryEstimate::Group& g : one.groups) {
      auto [it, fresh] = index.emplace(g.what, e.groups.size());
      if (fresh) e.groups.push_back({g.what, 0, 0});
      e.groups[it->second].count += g.count;
      e.groups[it->second].bytes += g.bytes;
      e.total += g.bytes;
    }
  }
  e.sort();
  return e;
}

}  // namespace pelmar
