// MeshWireDeform: sweeps a mesh along a spline. The mesh's own y (along the
// `axis` parameter) becomes the curve parameter; its x and z span the cross
// section, which an optional second spline widens and the twist turns.
#include "graph/params.h"
#include "mesh/detail/vector_ops.h"
#include "mesh/modifiers.h"
#include "signal/spline.h"

namespace pelmar {

namespace {
using detail::normalizedOrZero;
}  // namespace

void MeshWireDeform::update() {
  if (!beginUpdate()) return;
  const size_t n = inputs.size();
  MeshOperator* source = inputAs<MeshOperator>(this, 0);
  SplineOperator* path = inputAs<SplineOperator>(this, 1);
  SplineOperator* widths = n == 3 ? inputAs<SplineOperator>(this, 2) : nullptr;
  if (n < 2 || n > 3 || !source || !path) {
    clearMesh();
    return;
  }
  auto vec = [&](ParamKey<ParamKind::Vector3Float> key) { return param(key)->get(); };
  auto num = [&](ParamKey<ParamKind::Float> key) { return param(key)->getValue(); };
  const Vec3 axis = vec(kAxis);
  const Vec3 side = vec(kSide);
  const float uOffset = num(kUOffset);
  const float uPerUnit = num(kUPerUnit);
  const float tangentStep = num(kTangentStep);
  const float widthBase = num(kWidthBase);
  const float widthPerUnit = num(kWidthPerUnit);
  const float twistStart = num(kTwistStart) * PI / 180.0f;
  const float twistPerUnit = num(kTwistPerUnit) * PI / 180.0f;

  if (widths && widths->isDirty()) pullUpdate(widths);
  copyMeshFrom(*source);
  if (path->isDirty()) pullUpdate(path);
  mesh_.meshTag = source->mesh().meshTag;

  // The mesh's frame: columns X, Y = axis, Z. Its transpose takes a vertex
  // into that frame.
  const Vec3 fx = normalizedOrZero(cross(axis, side));
  const Vec3 fz = cross(fx, axis);
  auto toFrame = [&](const Vec3& p) { return Vec3{dot(fx, p), dot(axis, p), dot(fz, p)}; };

  for (MeshVertex& v : mesh_.vertices) {
    const Vec3 q = toFrame(v.position);
    const Vec3 nq = toFrame(v.normal);
    const float u = uPerUnit * q.y + uOffset;
    Vec3 p, ahead;
    path->evaluate(p, u);
    path->evaluate(ahead, u + tangentStep);
    const Vec3 t = normalizedOrZero(sub(ahead, p));
    Vec3 x = normalizedOrZero(cross(t, side));
    Vec3 z = cross(x, t);
    Vec3 s{0, 0, 0};
    if (widths) widths->evaluate(s, u);
    const float w = widthPerUnit * q.y + widthBase;
    x *= s.x + w;
    z *= s.y + w;
    const float phi = twistPerUnit * q.y + twistStart;
    // Without a tangent x and z are already zero and there is no axis to
    // turn them about.
    if (t.x != 0 || t.y != 0 || t.z != 0) {
      x = rotateAroundAxis(x, t, phi);
      z = rotateAroundAxis(z, t, phi);
    }
    // Summed left to right: (P + q.x X') + q.z Z'.
    v.position = add(add(p, scale(x, q.x)), scale(z, q.z));
    v.normal = add(add(scale(x, nq.x), scale(t, nq.y)), scale(z, nq.z));
  }
}

}  // namespace pelmar
