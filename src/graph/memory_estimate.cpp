// The memory estimate of a loaded graph.
//
// [sizes]   the bitmap sizing rules, mesh vertex counts, render output sizes
// [walk]    estimateMemory: one entry per operator that will hold a buffer
// [words]   sizes as text, the refusal message, the default budget
#include "graph/memory_estimate.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "bitmap/bitmap_operator.h"
#include "graph/array_base.h"
#include "graph/catalogue.h"
#include "graph/operator.h"
#include "graph/params.h"
#include "mesh/mesh_operator.h"

namespace pelmar {

namespace {

// ---------------------------------------------------------------------------
// [sizes]

// Largest render texture side GL implementations give; a larger request
// fails in GL and allocates nothing.
constexpr int64_t kMaxTextureSide = 16384;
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

struct Size2 {
  int64_t w = 0, h = 0;
};

std::string sizeText(int64_t w, int64_t h) {
  return std::to_string(w) + " \u00d7 " + std::to_string(h);
}

const char* className(const Operator* op) {
  const ClassInfo* info = classInfo(op->typeId());
  return info ? info->name : "?";
}

Family familyOf(const Operator* op) {
  const ClassInfo* info = classInfo(op->typeId());
  return info ? info->family : Family::Float;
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

int64_t intParam(const Operator* op, const char* name) {
  auto* p = dynamic_cast<IntOperator*>(paramNamed(op, name));
  return p ? p->getValue() : 0;
}

void vecIntParam(const Operator* op, const char* name, int n, int32_t out[3]) {
  out[0] = out[1] = out[2] = 0;
  Operator* p = paramNamed(op, name);
  if (n == 2) {
    if (auto* v = dynamic_cast<Vector2IntOperator*>(p)) v->get(out);
  } else if (auto* v = dynamic_cast<Vector3IntOperator*>(p)) {
    v->get(out);
  }
}

// Caps a count just above the mesh limit so products of a few stay in 64 bits.
int64_t capped(int64_t n) { return std::clamp<int64_t>(n, 0, kMaxMeshVertices + 1); }

class Estimator {
 public:
  Estimator(int32_t screenW, int32_t screenH) : screen_{screenW, screenH} {}

  void add(Operator* op, MemoryEstimate& out) {
    switch (familyOf(op)) {
      case Family::Bitmap: {
        const Size2 s = bitmapSize(op);
        out.add(std::string(className(op)) + " of " + sizeText(s.w, s.h), uint64_t(s.w * s.h) * 4);
        break;
      }
      case Family::Mesh: {
        const int64_t v = meshVertices(op);
        if (v > 0) out.add(std::string(className(op)) + " of " + std::to_string(v) + " vertices",
                           uint64_t(v) * kVertexBytes);
        break;
      }
      case Family::Array: {
        int64_t n = 0;
        if (paramNamed(op, "count")) {
          n = intParam(op, "count");
          if (n < 0 || n > kMaxArrayElements) n = 0;
        } else if (auto* a = dynamic_cast<ArrayOperator*>(op)) {
          n = a->elementCount();
        }
        if (n > 0) out.add(std::string(className(op)) + " of " + std::to_string(n) + " values", uint64_t(n) * 4);
        break;
      }
      case Family::Render:
        addRender(op, out);
        break;
      case Family::Scene:
        addParticles(op, out);
        break;
      default:
        break;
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
    } else if (Operator* in = op->inputs.empty() ? nullptr : op->inputs[0];
               in && dynamic_cast<BitmapOperator*>(in)) {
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
    int32_t g[3];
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
      case TypeIds::MeshMultiplyRandom:
        v = capped(intParam(op, "copies")) * input(0);
        break;
      default:  // the modifiers that keep their input's vertices
        v = input(0);
        break;
    }
    if (v < 0 || v > kMaxMeshVertices) v = 0;
    meshMemo_[op] = v;
    return v;
  }

  // A render operator's output size: a target's own size (the screen in
  // screen mode), a scene's the screen, an uploaded bitmap's its bitmap,
  // everything else its input 0's.
  Size2 renderSize(Operator* op, int depth = 0) {
    auto it = renderMemo_.find(op);
    if (it != renderMemo_.end()) return it->second;
    Size2 s;
    switch (op->typeId()) {
      case TypeIds::RenderTarget:
        s = intParam(op, "mode") == 0 ? screen_ : targetSize(op);
        break;
      case TypeIds::SceneToRender:
        s = screen_;
        break;
      case TypeIds::BitmapToRender:
        if (!op->inputs.empty() && op->inputs[0] && dynamic_cast<BitmapOperator*>(op->inputs[0]))
          s = bitmapSize(op->inputs[0]);
        break;
      default:
        if (!op->inputs.empty() && op->inputs[0] && familyOf(op->inputs[0]) == Family::Render)
          s = renderSize(op->inputs[0], depth + 1);
        break;
    }
    renderMemo_[op] = s;
    return s;
  }

  Size2 targetSize(const Operator* op) {
    Size2 s{intParam(op, "width"), intParam(op, "height")};
    if (s.w <= 0 || s.h <= 0 || s.w > kMaxTextureSide || s.h > kMaxTextureSide) return {};
    return s;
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

  void addRender(Operator* op, MemoryEstimate& out) {
    switch (op->typeId()) {
      case TypeIds::RenderTarget: {
        if (intParam(op, "mode") != 1) return;
        const Size2 s = targetSize(op);
        // Colour and depth, four bytes each, plus the multisampled pair.
        const int64_t samples = std::clamp<int64_t>(intParam(op, "samples"), 0, 16);
        out.add("RenderTarget of " + sizeText(s.w, s.h), uint64_t(s.w * s.h) * 8 * uint64_t(1 + samples));
        return;
      }
      case TypeIds::SceneToRender:
      case TypeIds::Layer2D:
      case TypeIds::RenderMerge:
        return;  // they draw into their output and hold no texture
      default: {
        const Size2 s = renderSize(op);
        if (s.w > 0 && s.h > 0)
          out.add(std::string(className(op)) + " texture of " + sizeText(s.w, s.h), uint64_t(s.w * s.h) * 4);
        return;
      }
    }
  }

  Size2 screen_;
  std::unordered_map<Operator*, Size2> bitmapMemo_, renderMemo_;
  std::unordered_map<Operator*, int64_t> meshMemo_;
};

}  // namespace

// ---------------------------------------------------------------------------
// [walk]

void MemoryEstimate::add(const std::string& what, uint64_t bytes) {
  if (bytes == 0) return;
  total += bytes;
  for (Group& g : groups)
    if (g.what == what) {
      ++g.count;
      g.bytes += bytes;
      return;
    }
  groups.push_back({what, 1, bytes});
}

void MemoryEstimate::sort() {
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.bytes > b.bytes; });
}

std::string MemoryEstimate::describe(size_t n) const {
  return formatBytes(total) + " of pixel buffers, vertices and textures" + largest(n);
}

std::string MemoryEstimate::largest(size_t n) const {
  if (groups.empty()) return {};
  std::string s = " (";
  for (size_t i = 0; i < groups.size() && i < n; ++i) {
    if (i) s += ", ";
    s += std::to_string(groups[i].count) + " " + groups[i].what;
  }
  if (groups.size() > n) s += ", ...";
  return s + ")";
}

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

uint64_t pngImageBytes(const uint8_t* p, size_t size, int32_t* width, int32_t* height) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < 24 || !std::equal(kSignature, kSignature + 8, p) || std::string_view((const char*)p + 12, 4) != "IHDR")
    return 0;
  auto be32 = [&](size_t at) {
    return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | uint32_t(p[at + 3]);
  };
  const uint32_t w = be32(16), h = be32(20);
  if (width) *width = int32_t(std::min<uint32_t>(w, INT32_MAX));
  if (height) *height = int32_t(std::min<uint32_t>(h, INT32_MAX));
  return uint64_t(w) * uint64_t(h) * 4;
}

// ---------------------------------------------------------------------------
// [words]

std::string formatBytes(uint64_t bytes) {
  static const char* const kUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
  double v = double(bytes);
  int u = 0;
  while (v >= 1024 && u < 4) v /= 1024, ++u;
  char text[32];
  if (u == 0) std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  else std::snprintf(text, sizeof text, v < 10 ? "%.1f %s" : "%.0f %s", v, kUnits[u]);
  return text;
}

std::string memoryRefusal(const MemoryEstimate& estimate, uint64_t budget) {
  return "the show needs " + estimate.describe() + "; the limit is " +
         formatBytes(budget) + " (--memory-limit SIZE changes it)";
}

uint64_t physicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && page > 0 ? uint64_t(pages) * uint64_t(page) : 0;
}

uint64_t defaultMemoryBudget() {
  // Half, so the rest of the system and the player's own code and GL driver
  // keep room. Without an answer, 2 GB.
  const uint64_t phys = physicalMemory();
  return phys ? phys / 2 : uint64_t(2) << 30;
}

bool parseMemorySize(const std::string& text, uint64_t& bytes) {
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  std::string suffix(end);
  for (char& c : suffix) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (suffix.size() > 1 && (suffix.ends_with("IB") || suffix.back() == 'B'))
    suffix.erase(suffix.size() - (suffix.ends_with("IB") ? 2 : 1));
  double scale = 1;
  if (suffix == "K") scale = 1024.0;
  else if (suffix == "M") scale = 1024.0 * 1024;
  else if (suffix == "G") scale = 1024.0 * 1024 * 1024;
  else if (suffix == "T") scale = 1024.0 * 1024 * 1024 * 1024;
  else if (!suffix.empty() && suffix != "B") return false;
  const double b = v * scale;
  if (!std::isfinite(b) || b < 1 || b > 1e18) return false;
  bytes = uint64_t(b);
  return true;
}

}  // namespace pelmar
