// Mesh modifiers: meshes built from other meshes.
//
//   MeshAdd             - concatenation, run by run, later inputs first
//   MeshTransform       - affine transform about a pivot; reuses its array
//   MeshMultiply        - N copies under a cumulative step transform
//   MeshMultiplyRandom  - as MeshMultiply, each copy jittered by a seeded
//                         generator (the process-wide meshRandom* state)
//   MeshSmoothNormals   - smooth normals with a crease angle
//   MeshCalcTBNSpace    - per-face tangent and binormal from uv0
//   MeshWireDeform      - sweeps the mesh along a spline
//
// A modifier without the inputs it needs produces an empty mesh; counts that
// would exceed kMaxMeshVertices give an empty mesh as well.
#pragma once
#include <cstdint>

#include "mesh/mesh_operator.h"
#include "mesh/mesh_params.h"

namespace pelmar {

class MeshAdd : public MeshOperator {
  PELMAR_OPERATOR(MeshAdd)
 public:
  void update() override;
};

class MeshTransform : public MeshOperator {
  PELMAR_OPERATOR(MeshTransform)
 public:
  MeshTransform() { initParams(kParams); }
  // Copies the input's vertices only when its vertex count changed;
  // otherwise refreshes positions and normals in place, so other attributes
  // keep the values of the last full copy.
  void update() override;

 private:
  static constexpr int kTranslation = paramIndex(kParams_MeshTransform, "translation");
  static constexpr int kRotation = paramIndex(kParams_MeshTransform, "rotation");
  static constexpr int kScale = paramIndex(kParams_MeshTransform, "scale");
  static constexpr int kPivot = paramIndex(kParams_MeshTransform, "pivot");
};

class MeshMultiply : public MeshOperator {
  PELMAR_OPERATOR(MeshMultiply)
 public:
  MeshMultiply() { initParams(kParams); }
  void update() override;

 private:
  static constexpr int kCopies = paramIndex(kParams_MeshMultiply, "copies");
  static constexpr int kTranslationStep = paramIndex(kParams_MeshMultiply, "translationStep");
  static constexpr int kRotationStep = paramIndex(kParams_MeshMultiply, "rotationStep");
  static constexpr int kScaleStep = paramIndex(kParams_MeshMultiply, "scaleStep");
  static constexpr int kTextureShift = paramIndex(kParams_MeshMultiply, "textureShift");
};

class MeshMultiplyRandom : public MeshOperator {
  PELMAR_OPERATOR(MeshMultiplyRandom)
 public:
  MeshMultiplyRandom() { initParams(kParams); }
  void update() override;

 private:
  static constexpr int kCopies = paramIndex(kParams_MeshMultiplyRandom, "copies");
  static constexpr int kTranslationStep = paramIndex(kParams_MeshMultiplyRandom, "translationStep");
  static constexpr int kRotationStep = paramIndex(kParams_MeshMultiplyRandom, "rotationStep");
  static constexpr int kScaleStep = paramIndex(kParams_MeshMultiplyRandom, "scaleStep");
  static constexpr int kRandomTranslation = paramIndex(kParams_MeshMultiplyRandom, "randomTranslation");
  static constexpr int kRandomRotation = paramIndex(kParams_MeshMultiplyRandom, "randomRotation");
  static constexpr int kRandomScale = paramIndex(kParams_MeshMultiplyRandom, "randomScale");
  static constexpr int kSeed = paramIndex(kParams_MeshMultiplyRandom, "seed");
};

class MeshSmoothNormals : public MeshOperator {
  PELMAR_OPERATOR(MeshSmoothNormals)
 public:
  MeshSmoothNormals() { initParams(kParams); }
  void update() override;

 private:
  static constexpr int kCreaseAngle = paramIndex(kParams_MeshSmoothNormals, "creaseAngle");
};

class MeshCalcTBNSpace : public MeshOperator {
  PELMAR_OPERATOR(MeshCalcTBNSpace)
 public:
  void update() override;
};

class MeshWireDeform : public MeshOperator {
  PELMAR_OPERATOR(MeshWireDeform)
 public:
  MeshWireDeform() { initParams(kParams); }
  void update() override;

 private:
  static constexpr int kAxis = paramIndex(kParams_MeshWireDeform, "axis");
  static constexpr int kSide = paramIndex(kParams_MeshWireDeform, "side");
  static constexpr int kUOffset = paramIndex(kParams_MeshWireDeform, "uOffset");
  static constexpr int kUPerUnit = paramIndex(kParams_MeshWireDeform, "uPerUnit");
  static constexpr int kTangentStep = paramIndex(kParams_MeshWireDeform, "tangentStep");
  static constexpr int kWidthBase = paramIndex(kParams_MeshWireDeform, "widthBase");
  static constexpr int kWidthPerUnit = paramIndex(kParams_MeshWireDeform, "widthPerUnit");
  static constexpr int kTwistStart = paramIndex(kParams_MeshWireDeform, "twistStart");
  static constexpr int kTwistPerUnit = paramIndex(kParams_MeshWireDeform, "twistPerUnit");
};

// The linear congruential generator MeshMultiplyRandom draws from:
// state = state × 214013 + 2531011 (mod 2^32), yielding (state >> 16) & 0x7FFF.
// Process-wide, like the generator of the C runtime it mirrors.
void meshRandomSeed(uint32_t seed);
int32_t meshRandomNext();

}  // namespace pelmar
