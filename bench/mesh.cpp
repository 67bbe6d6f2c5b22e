// Mesh and spectrum costs.
//
//   BM_SmoothNormals/<quads>          MeshSmoothNormals (point tree) on a torus
//   BM_SmoothNormalsReference/<quads> the same grouping found by scanning every
//                                     corner for each group: the all-pairs
//                                     baseline; its normals are compared with
//                                     the operator's (counter max_difference);
//                                     at 100,000 quads it runs for minutes
//   BM_MeshMultiply                   1,000 copies of a 1,000-vertex mesh
//   BM_MemcpyOfMultiplyOutput         memcpy of the same 68 MB, the yardstick
//   BM_ArrayFFT/<n>                   spectrum of n samples after a hand-over;
//                                     counter allocs_per_update counts malloc
//                                     calls inside the timed loop
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "../tests/support/authoring_defaults.h"
#include "graph/params.h"
#include "mesh/modifiers.h"
#include "support/allocation_counter.h"
#include "mesh/primitives.h"
#include "signal/array.h"

namespace {

using namespace pelmar;

// A torus of `quads` quads (ring segments × 250 tube segments).
std::unique_ptr<Torus> makeTorus(int quads) {
  auto torus = std::make_unique<Torus>();
  testing::applyAuthoringDefaults(*torus);
  // With the tube fixed at 250 segments, the ring count is quads / 250 by integer division, so
  // 10,000 gives 40 × 250 and an argument that is not a multiple of 250 rounds down.
  torus->paramAs<Vector2IntOperator>(0)->set(quads / 250, 250);
  // The torus is updated before it is returned because the reference scan reads torus->mesh()
  // directly and never calls update itself.
  torus->update();
  return torus;
}

// The grouping of MeshSmoothNormals with a linear scan instead of the tree:
// for each corner not yet grouped, every corner within 0.001 on all axes
// joins its group; each member then averages the group's face normals that
// are nearly equal or closer than theta. Sums in double, like the operator.
std::vector<Vec3> referenceSmooth(const MeshData& m, float theta) {
  // Only corners from triangleStart onward take part, and index e counts from there. The positions
  // are copied into one array per axis for the repeated scans below.
  const size_t first = size_t(m.triangleStart());
  const size_t n = m.vertices.size() - first;
  std::vector<float> px(n), py(n), pz(n);
  std::vector<Vec3> faceNormal(n);
  for (size_t e = 0; e < n; ++e) {
    const Vec3& p = m.vertices[first + e].position;
    px[e] = p.x, py[e] = p.y, pz[e] = p.z;
  }
  // i walks absolute vertex indices. The two loops read triangle corners first, three per face,
  // and then quad corners, four per face.
  size_t i = first;
  auto norm = [](Vec3 v) {
    const float inv = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero-length vector gives an infinite inverse, so a degenerate face gets the zero normal
    // instead of NaN components.
    if (!std::isfinite(inv)) return Vec3{0, 0, 0};
    return Vec3{v.x * inv, v.y * inv, v.z * inv};
  };
  for (int32_t t = 0; t < m.triangleCount; ++t, i += 3) {
    // The triangle normal is (v1 − v0) × (v2 − v0), and each of the three corners stores the same
    // face normal.
    const Vec3 f = norm(cross(sub(m.vertices[i + 1].position, m.vertices[i].position),
                              sub(m.vertices[i + 2].position, m.vertices[i].position)));
    for (size_t c = 0; c < 3; ++c) faceNormal[i - first + c] = f;
  }
  for (int32_t q = 0; q < m.quadCount; ++q, i += 4) {
    // The quad normal is taken from its diagonals, (v2 − v0) × (v3 − v1), and is shared by all
    // four corners.
    const Vec3 f = norm(cross(sub(m.vertices[i + 2].position, m.vertices[i].position),
                              sub(m.vertices[i + 3].position, m.vertices[i + 1].position)));
    for (size_t c = 0; c < 4; ++c) faceNormal[i - first + c] = f;
  }
  std::vector<Vec3> out(n);
  for (size_t e = 0; e < n; ++e) out[e] = m.vertices[first + e].normal;
  // done only stops a grouped corner from seeding a new group. The scan inside a group does not
  // skip grouped corners, so a corner in reach of two seeds ends with the normal of the later
  // group.
  std::vector<uint8_t> done(n, 0);
  std::vector<size_t> group;
  for (size_t e = 0; e < n; ++e) {
    if (done[e]) continue;
    // The search box is ±EPSILON on every axis with inclusive bounds, so corners exactly EPSILON
    // apart still group.
    const float lx = px[e] - EPSILON, hx = px[e] + EPSILON, ly = py[e] - EPSILON, hy = py[e] + EPSILON,
                lz = pz[e] - EPSILON, hz = pz[e] + EPSILON;
    group.clear();
    // Every corner is tested for every seed, which makes the reference quadratic: at 100,000 quads
    // that is 400,000 corners scanned per seed.
    for (size_t k = 0; k < n; ++k)
      if (px[k] >= lx && px[k] <= hx && py[k] >= ly && py[k] <= hy && pz[k] >= lz && pz[k] <= hz) group.push_back(k);
    for (size_t j : group) {
      done[j] = 1;
      const Vec3 nj = faceNormal[j];
      double sx = 0, sy = 0, sz = 0, count = 0;
      for (size_t k : group) {
        const Vec3 nk = faceNormal[k];
        // The nearlyEqual test catches identical normals whose float dot product may round just
        // above 1, where acos returns NaN and the angle test alone would fail.
        if (nearlyEqual(nk, nj) || std::acos(dot(nj, nk)) < theta) {
          sx += nk.x, sy += nk.y, sz += nk.z, count += 1;
        }
      }
      // The group average is summed in double and rounded to float only before normalising.
      out[j] = norm({float(sx / count), float(sy / count), float(sz / count)});
    }
  }
  return out;
}

// The same crease angle drives both the operator's parameter and the reference's theta, so their
// outputs are comparable.
constexpr int kCreaseDegrees = 60;

void BM_SmoothNormals(benchmark::State& state) {
  auto torus = makeTorus(int(state.range(0)));
  MeshSmoothNormals smooth;
  testing::applyAuthoringDefaults(smooth);
  smooth.addInput(torus.get());
  smooth.paramAs<IntOperator>(0)->setValue(kCreaseDegrees);
  for (auto _ : state) {
    // Each iteration invalidates before updating so that the timed update does the full smoothing
    // rather than reusing the last result.
    smooth.invalidate();
    smooth.update();
    benchmark::DoNotOptimize(smooth.mesh().vertices.data());
  }
  // The counter reports the quad count actually built, which differs from the argument when it is
  // not a multiple of 250.
  state.counters["quads"] = double(smooth.mesh().quadCount);
}
BENCHMARK(BM_SmoothNormals)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SmoothNormalsReference(benchmark::State& state) {
  auto torus = makeTorus(int(state.range(0)));
  // Converts degrees to radians: 60 · π / 180 ≈ 1.047.
  const float theta = float(kCreaseDegrees) * PI / 180.0f;
  std::vector<Vec3> ref;
  for (auto _ : state) {
    ref = referenceSmooth(torus->mesh(), theta);
    benchmark::DoNotOptimize(ref.data());
  }
  // The operator's output is built once, outside the timed loop, only for the comparison counters
  // below.
  MeshSmoothNormals smooth;
  testing::applyAuthoringDefaults(smooth);
  smooth.addInput(torus.get());
  smooth.paramAs<IntOperator>(0)->setValue(kCreaseDegrees);
  smooth.update();
  double maxDiff = 0, differing = 0;
  for (size_t e = 0; e < ref.size(); ++e) {
    const Vec3 a = smooth.mesh().vertices[e].normal, b = ref[e];
    // The difference is the largest per-axis absolute error. Separately, memcmp counts normals
    // that are not bit-identical even when that error is tiny.
    const double d = std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
    maxDiff = std::max(maxDiff, d);
    if (std::memcmp(&a, &b, sizeof(Vec3)) != 0) differing += 1;
  }
  state.counters["max_difference"] = maxDiff;
  state.counters["normals_not_bit_equal"] = differing;
}
// The reference is fixed to few iterations because the all-pairs scan is slow: three at 10,000
// quads and one at 100,000.
BENCHMARK(BM_SmoothNormalsReference)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothNormalsReference)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// 250 quads = 1,000 vertices, copied 1,000 times: 1,000,000 vertices, 68 MB.
void BM_MeshMultiply(benchmark::State& state) {
  Plane plane;
  testing::applyAuthoringDefaults(plane);
  plane.paramAs<Vector2IntOperator>(0)->set(26, 11);
  MeshMultiply multiply;
  testing::applyAuthoringDefaults(multiply);
  multiply.addInput(&plane);
  multiply.paramAs<IntOperator>(0)->setValue(1000);
  multiply.paramAs<Vector3FloatOperator>(2)->set({0.01f, 0.02f, 0.03f});
  multiply.paramAs<Vector2FloatOperator>(4)->set(0.5f, 0.25f);
  for (auto _ : state) {
    multiply.invalidate();
    multiply.update();
    benchmark::DoNotOptimize(multiply.mesh().vertices.data());
  }
  // Bytes processed are iterations × output vertex count × sizeof(MeshVertex), so the rate can be
  // set against the memcpy benchmark.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(multiply.mesh().vertices.size()) *
                          int64_t(sizeof(MeshVertex)));
}
BENCHMARK(BM_MeshMultiply)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfMultiplyOutput(benchmark::State& state) {
  // The copy size is one million MeshVertex, the same size as the multiply output.
  const size_t bytes = size_t(1000) * 1000 * sizeof(MeshVertex);
  // Filling both buffers touches their pages before timing, so first-touch faults stay out of the
  // loop.
  std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    // ClobberMemory keeps the compiler from treating the copy as dead and dropping it.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemcpyOfMultiplyOutput)->Unit(benchmark::kMillisecond);

void BM_ArrayFFT(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  ArrayConstant source;
  source.paramAs<IntOperator>(0)->setValue(n);
  source.update();
  ArrayFFT fft;
  fft.addInput(&source);
  FloatArray& samples = source.floatArray();
  // The sine samples are written straight into the source's own array after its first update has
  // sized it to n.
  for (int32_t i = 0; i < n; ++i) samples.values[i] = std::sin(0.1f * float(i));
  // invalidate followed by markClean makes the fft recompute while the source stays clean, so the
  // source does not rebuild its array over the sine samples.
  source.invalidate();
  source.markClean();
  fft.update();  // first call: window and buffers
  // The count is taken after the first update, so only allocations made during repeated updates
  // show in allocs_per_update.
  const long before = static_cast<long>(testing::allocationCount());
  for (auto _ : state) {
    source.invalidate();
    source.markClean();
    fft.update();
    benchmark::DoNotOptimize(fft.floatArray().values);
  }
  const long allocations = static_cast<long>(testing::allocationCount()) - before;
  // A value of 0 means an update after the first allocates nothing.
  state.counters["allocs_per_update"] = double(allocations) / double(state.iterations());
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_ArrayFFT)->Arg(512)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace
