// Mesh modifiers that recompute shading vectors: MeshSmoothNormals (smooth
// normals with a crease angle, neighbours found with a PointTree) and
// MeshCalcTBNSpace (per-face tangent and binormal).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graph/params.h"
#include "mesh/detail/point_tree.h"
#include "mesh/detail/operator_util.h"
#include "mesh/detail/vector_ops.h"
#include "mesh/modifiers.h"

namespace pelmar {

namespace {

using detail::soleMeshInput;

// Orders normals by their bit patterns, so equal normals sit together.
bool bitsLess(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof(Vec3)) < 0; }
bool bitsEqual(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }

// Smooth normals of one group of coincident corners. Each corner j gets the
// mean of the face normals n_k of the group that are nearly equal to n_j or
// less than theta away from it (n_j itself included), normalised. Corners
// with the same face normal get the same result, so the work is done once per
// distinct normal: a group of many corners with few normals (a collapsed
// mesh, a pole) stays cheap. Sums are taken in double, which makes the
// result independent of the order the group was found in.
class GroupSmoother {
 public:
  void run(const std::vector<int32_t>& group, const std::vector<Vec3>& faceNormal, const std::vector<int32_t>& vertexOf,
           VertexArray& vertices, float theta) {
    items_.clear();
    for (int32_t e : group) items_.push_back({faceNormal[size_t(e)], e});
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return bitsLess(a.normal, b.normal); });
    distinct_.clear();
    for (const Item& it : items_) {
      if (distinct_.empty() || !bitsEqual(distinct_.back().normal, it.normal))
        distinct_.push_back({it.normal, 0, it.normal});
      distinct_.back().multiplicity += 1;
    }
    for (Distinct& j : distinct_) {
      double sx = 0, sy = 0, sz = 0, count = 0;
      for (const Distinct& k : distinct_) {
        if (nearlyEqual(k.normal, j.normal) || std::acos(dot(j.normal, k.normal)) < theta) {
          sx += double(k.normal.x) * k.multiplicity;
          sy += double(k.normal.y) * k.multiplicity;
          sz += double(k.normal.z) * k.multiplicity;
          count += k.multiplicity;
        }
      }
      j.result = detail::normalizedOrZero({float(sx / count), float(sy / count), float(sz / count)});
    }
    size_t d = 0;
    for (const Item& it : items_) {
      while (!bitsEqual(distinct_[d].normal, it.normal)) ++d;
      vertices[size_t(vertexOf[size_t(it.entry)])].normal = distinct_[d].result;
    }
  }

 private:
  struct Item {
    Vec3 normal;
    int32_t entry;
  };
  struct Distinct {
    Vec3 normal;
    int64_t multiplicity;
    Vec3 result;
  };
  std::vector<Item> items_;
  std::vector<Distinct> distinct_;
};

}  // namespace

// ---------------------------------------------------------------------------
// MeshSmoothNormals

void MeshSmoothNormals::update() {
  if (!beginUpdate()) return;
  MeshOperator* in = soleMeshInput(this);
  if (!in) {
    clearMesh();
    return;
  }
  copyMeshFrom(*in);
  mesh_.meshTag = in->mesh().meshTag;
  const int32_t angle = param(kCreaseAngle)->getValue();
  const float theta = float(angle) * PI / 180.0f;

  // One entry per triangle corner, then per quad corner, with its face normal.
  VertexArray& v = mesh_.vertices;
  const size_t first = size_t(mesh_.triangleStart());
  const size_t entries = v.size() - first;
  std::vector<Vec3> position(entries), faceNormal(entries);
  std::vector<int32_t> vertexOf(entries);
  size_t i = first;
  for (int32_t t = 0; t < mesh_.triangleCount; ++t, i += 3) {
    const Vec3 n = detail::triangleNormal(v[i].position, v[i + 1].position, v[i + 2].position);
    for (size_t c = 0; c < 3; ++c) faceNormal[i - first + c] = n;
  }
  for (int32_t q = 0; q < mesh_.quadCount; ++q, i += 4) {
    const Vec3 n = detail::quadNormal(v[i].position, v[i + 1].position, v[i + 2].position, v[i + 3].position);
    for (size_t c = 0; c < 4; ++c) faceNormal[i - first + c] = n;
  }
  for (size_t e = 0; e < entries; ++e) {
    position[e] = v[first + e].position;
    vertexOf[e] = int32_t(first + e);
  }

  detail::PointTree tree;
  tree.build(position);
  std::vector<uint8_t> done(entries, 0);
  std::vector<int32_t> group;
  GroupSmoother smoother;
  const Vec3 box{EPSILON, EPSILON, EPSILON};
  for (size_t e = 0; e < entries; ++e) {
    if (done[e]) continue;
    group.clear();
    tree.query(sub(position[e], box), add(position[e], box), [&](int32_t found) {
      group.push_back(found);
      done[size_t(found)] = 1;
    });
    smoother.run(group, faceNormal, vertexOf, v, theta);
  }
}

// ---------------------------------------------------------------------------
// MeshCalcTBNSpace: tangent along growing u, binormal along growing v, from
// the first three corners of each face.

void MeshCalcTBNSpace::update() {
  if (!beginUpdate()) return;
  MeshOperator* in = soleMeshInput(this);
  if (!in) {
    clearMesh();
    return;
  }
  copyMeshFrom(*in);
  mesh_.meshTag = in->mesh().meshTag;
  VertexArray& v = mesh_.vertices;
  auto face = [&](size_t i, size_t corners) {
    const MeshVertex &p0 = v[i], &p1 = v[i + 1], &p2 = v[i + 2];
    const Vec3 e1 = sub(p0.position, p2.position);
    const Vec3 e2 = sub(p1.position, p2.position);
    const float du1 = p0.uv0[0] - p2.uv0[0], dv1 = p0.uv0[1] - p2.uv0[1];
    const float du2 = p1.uv0[0] - p2.uv0[0], dv2 = p1.uv0[1] - p2.uv0[1];
    const Vec3 t = detail::normalizedOrZero(sub(scale(e1, dv2), scale(e2, dv1)));
    const Vec3 b = detail::normalizedOrZero(sub(scale(e2, du1), scale(e1, du2)));
    for (size_t c = 0; c < corners; ++c) {
      v[i + c].tangent = t;
      v[i + c].binormal = b;
    }
  };
  size_t i = size_t(mesh_.triangleStart());
  for (int32_t t = 0; t < mesh_.triangleCount; ++t, i += 3) face(i, 3);
  for (int32_t q = 0; q < mesh_.quadCount; ++q, i += 4) face(i, 4);
}

}  // namespace pelmar
