// Mesh modifiers that combine and copy meshes: MeshAdd, MeshTransform,
// MeshMultiply, MeshMultiplyRandom, and the generator the latter draws from.
#include "mesh/modifiers.h"

#include <algorithm>

#include "graph/params.h"
#include "mesh/detail/operator_util.h"
#include "mesh/detail/vector_ops.h"

namespace pelmar {

namespace {

using detail::soleMeshInput;

uint32_t gMeshRandomState = 0;

// The one mesh input of a single-input modifier, updated; null when the
// operator does not have exactly one input or it is not a mesh.
// Vertex range [first, first + count) of run r (0 points .. 3 quads).
struct RunRange {
  int32_t first, count;
};
RunRange runRange(const MeshData& m, int r) {
  switch (r) {
    case 0: return {0, m.pointCount};
    case 1: return {m.lineStart(), 2 * m.lineCount};
    case 2: return {m.triangleStart(), 3 * m.triangleCount};
    default: return {m.quadStart(), 4 * m.quadCount};
  }
}

// Appends copy k of a run: every vertex with its position transformed by
// `m`, its normal by m's 3×3 part and uv0 shifted by (du, dv).
void appendCopy(VertexArray& out, const MeshVertex* src, int32_t count, const Matrix4& m, float du, float dv) {
  for (int32_t i = 0; i < count; ++i) {
    MeshVertex v = src[i];
    v.position = transformPoint(m, src[i].position);
    v.normal = detail::transformDirection(m, src[i].normal);
    v.uv0[0] += du;
    v.uv0[1] += dv;
    out.push_back(v);
  }
}

// Sets the counts of `out` to n × those of `in` and reserves the vertices;
// false (and an empty mesh) when n ≤ 0 or the result would be too large.
bool prepareCopies(MeshData& out, const MeshData& in, int32_t n) {
  const int64_t total = int64_t(n) * in.vertexCount();
  if (n <= 0 || total > kMaxMeshVertices) return false;
  out.pointCount = n * in.pointCount;
  out.lineCount = n * in.lineCount;
  out.triangleCount = n * in.triangleCount;
  out.quadCount = n * in.quadCount;
  out.vertices.reserve(size_t(total));
  return true;
}

}  // namespace

void meshRandomSeed(uint32_t seed) { gMeshRandomState = seed; }

int32_t meshRandomNext() {
  gMeshRandomState = gMeshRandomState * 214013u + 2531011u;
  return int32_t((gMeshRandomState >> 16) & 0x7FFFu);
}

// ---------------------------------------------------------------------------
// MeshAdd: within each run, the primitives of later inputs come first.

void MeshAdd::update() {
  if (!beginUpdate()) return;
  clearMesh();
  std::vector<MeshOperator*> meshes;
  int64_t total = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    MeshOperator* in = inputAs<MeshOperator>(this, i);
    if (!in || in == this) continue;
    if (in->isDirty()) pullUpdate(in);
    meshes.push_back(in);
    total += in->mesh().vertexCount();
    mesh_.meshTag = std::max(mesh_.meshTag, in->mesh().meshTag);
  }
  if (total > kMaxMeshVertices) return;
  mesh_.vertices.reserve(size_t(total));
  for (int r = 0; r < 4; ++r) {
    for (auto it = meshes.rbegin(); it != meshes.rend(); ++it) {
      const MeshData& m = (*it)->mesh();
      const RunRange run = runRange(m, r);
      mesh_.vertices.insert(mesh_.vertices.end(), m.vertices.begin() + run.first,
                            m.vertices.begin() + run.first + run.count);
    }
  }
  for (MeshOperator* in : meshes) {
    mesh_.pointCount += in->mesh().pointCount;
    mesh_.lineCount += in->mesh().lineCount;
    mesh_.triangleCount += in->mesh().triangleCount;
    mesh_.quadCount += in->mesh().quadCount;
  }
}

// ---------------------------------------------------------------------------
// MeshTransform: scale and rotate about the pivot, then translate.

void MeshTransform::update() {
  if (!beginUpdate()) return;
  MeshOperator* in = soleMeshInput(this);
  if (!in) {
    clearMesh();
    return;
  }
  const MeshData& src = in->mesh();
  if (src.vertexCount() != mesh_.vertexCount()) mesh_.vertices = src.vertices;
  // The counts always follow the input: an input that regrouped the same
  // number of vertices into other primitives must not be drawn with the old
  // runs.
  mesh_.pointCount = src.pointCount;
  mesh_.lineCount = src.lineCount;
  mesh_.triangleCount = src.triangleCount;
  mesh_.quadCount = src.quadCount;
  mesh_.meshTag = src.meshTag;

  const Vec3 t = param(kTranslation)->get();
  const Vec3 e = param(kRotation)->get();
  const Vec3 s = param(kScale)->get();
  const Vec3 c = param(kPivot)->get();
  const Vec3 minusC = scale(c, -1.0f);
  const Matrix4 m = translation(t) * translation(c) * rotationFromEuler(e) * translation(minusC) * translation(c) *
                    scaling(s) * translation(minusC);
  for (size_t i = 0; i < src.vertices.size(); ++i) {
    mesh_.vertices[i].position = transformPoint(m, src.vertices[i].position);
    mesh_.vertices[i].normal = detail::transformDirection(m, src.vertices[i].normal);
  }
}

// ---------------------------------------------------------------------------
// MeshMultiply: copy k uses the step transform applied k times.

void MeshMultiply::update() {
  if (!beginUpdate()) return;
  clearMesh();
  MeshOperator* in = soleMeshInput(this);
  if (!in) return;
  const MeshData& src = in->mesh();
  mesh_.meshTag = src.meshTag;
  const int32_t n = param(kCopies)->getValue();
  if (!prepareCopies(mesh_, src, n)) return;
  const Matrix4 step =
      composeTRS(param(kTranslationStep)->get(), param(kRotationStep)->get(), param(kScaleStep)->get());
  float shift[2];
  param(kTextureShift)->get(shift);
  for (int r = 0; r < 4; ++r) {
    const RunRange run = runRange(src, r);
    if (run.count == 0) continue;
    Matrix4 a = kIdentity;
    for (int32_t k = 0; k < n; ++k) {
      if (k > 0) a = a * step;
      appendCopy(mesh_.vertices, src.vertices.data() + run.first, run.count, a, float(k) * shift[0],
                 float(k) * shift[1]);
    }
  }
}

// ---------------------------------------------------------------------------
// MeshMultiplyRandom: copy k uses the step transform applied k times, then a
// random jitter J drawn as nine numbers per copy. Each run redraws the same
// sequence from the seed, so every run's copy k gets the same J.

void MeshMultiplyRandom::update() {
  if (!beginUpdate()) return;
  clearMesh();
  MeshOperator* in = soleMeshInput(this);
  if (!in) return;
  const MeshData& src = in->mesh();
  mesh_.meshTag = src.meshTag;
  const int32_t n = param(kCopies)->getValue();
  if (!prepareCopies(mesh_, src, n)) return;
  auto vec = [&](ParamKey<ParamKind::Vector3Float> key) { return param(key)->get(); };
  const Matrix4 step = composeTRS(vec(kTranslationStep), vec(kRotationStep), vec(kScaleStep));
  const Vec3 rt = vec(kRandomTranslation);
  const Vec3 rr = vec(kRandomRotation);
  const Vec3 rs = vec(kRandomScale);
  const int32_t seed = param(kSeed)->getValue();
  for (int r = 0; r < 4; ++r) {
    const RunRange run = runRange(src, r);
    if (run.count == 0) continue;
    meshRandomSeed(uint32_t(seed));
    Matrix4 a = kIdentity;
    for (int32_t k = 0; k < n; ++k) {
      if (k > 0) a = a * step;
      float g[10];
      for (int i = 1; i <= 9; ++i) g[i] = float(meshRandomNext() % 1000) * 0.001f;
      const Vec3 jt{g[3] * 0.5f * rt.x, g[2] * 0.5f * rt.y, g[1] * 0.5f * rt.z};
      const Vec3 js{g[6] * 0.5f * rs.x + 1, g[5] * 0.5f * rs.y + 1, g[4] * 0.5f * rs.z + 1};
      const Vec3 jr{g[9] * 0.5f * rr.x, g[8] * 0.5f * rr.y, g[7] * 0.5f * rr.z};
      appendCopy(mesh_.vertices, src.vertices.data() + run.first, run.count, a * composeTRS(jt, jr, js), 0, 0);
    }
  }
}

}  // namespace pelmar
