// Mesh primitives: meshes built from parameters alone.
//
//   Point   - one vertex at the origin
//   Line    - N segments along x, built once (does not follow its parameters)
//   Plane   - grid of quads in the XY plane
//   Sphere  - ellipsoid as a latitude/longitude grid of quads
//   Torus   - ring of quads around the Z axis, with ring and tube sweeps
//   Cube    - box whose six faces are grids of quads, cross-shaped texture layout
//
// Counts that ask for more than kMaxMeshVertices vertices give an empty mesh.
#pragma once
#include "mesh/mesh_operator.h"
#include "mesh/mesh_params.h"

namespace pelmar {

class Point : public MeshOperator {
  PELMAR_OPERATOR(Point)
 public:
  void update() override;
};

class Line : public MeshOperator {
  PELMAR_OPERATOR(Line)
 public:
  Line() { initParams(kParams); }
  // A Line is not a dependent of its parameters: it keeps the mesh of its
  // first update whatever they do later.
  void attachToParams() override {}
  void update() override;

 private:
  static constexpr auto kSegments = paramKey<kParams_Line, "segments">();
  static constexpr auto kLength = paramKey<kParams_Line, "length">();
  static constexpr auto kUvStart = paramKey<kParams_Line, "uvStart">();
  static constexpr auto kUvEnd = paramKey<kParams_Line, "uvEnd">();
};

class Plane : public MeshOperator {
  PELMAR_OPERATOR(Plane)
 public:
  Plane() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kGridPoints = paramKey<kParams_Plane, "gridPoints">();
  static constexpr auto kSize = paramKey<kParams_Plane, "size">();
};

class Sphere : public MeshOperator {
  PELMAR_OPERATOR(Sphere)
 public:
  Sphere() { initParams(kParams); }
  // Fewer than 2 × 2 grid points keep the previous mesh (and the dirty flag).
  void update() override;

 private:
  static constexpr auto kGridPoints = paramKey<kParams_Sphere, "gridPoints">();
  static constexpr auto kRadii = paramKey<kParams_Sphere, "radii">();
};

class Torus : public MeshOperator {
  PELMAR_OPERATOR(Torus)
 public:
  Torus() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kSegments = paramKey<kParams_Torus, "segments">();
  static constexpr auto kRadii = paramKey<kParams_Torus, "radii">();
  static constexpr auto kSweep = paramKey<kParams_Torus, "sweep">();
  static constexpr auto kStart = paramKey<kParams_Torus, "start">();
};

class Cube : public MeshOperator {
  PELMAR_OPERATOR(Cube)
 public:
  Cube() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kSegments = paramKey<kParams_Cube, "segments">();
  static constexpr auto kSize = paramKey<kParams_Cube, "size">();
};

}  // namespace pelmar
