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
  static constexpr auto kTranslation = paramKey<kParams_MeshTransform, "translation">();
  static constexpr auto kRotation = paramKey<kParams_MeshTransform, "rotation">();
  static constexpr auto kScale = paramKey<kParams_MeshTransform, "scale">();
  static constexpr auto kPivot = paramKey<kParams_MeshTransform, "pivot">();
};

class MeshMultiply : public MeshOperator {
  PELMAR_OPERATOR(MeshMultiply)
 public:
  MeshMultiply() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kCopies = paramKey<kParams_MeshMultiply, "copies">();
  static constexpr auto kTranslationStep = paramKey<kParams_MeshMultiply, "translationStep">();
  static constexpr auto kRotationStep = paramKey<kParams_MeshMultiply, "rotationStep">();
  static constexpr auto kScaleStep = paramKey<kParams_MeshMultiply, "scaleStep">();
  static constexpr auto kTextureShift = paramKey<kParams_MeshMultiply, "textureShift">();
};

class MeshMultiplyRandom : public MeshOperator {
  PELMAR_OPERATOR(MeshMultiplyRandom)
 public:
  MeshMultiplyRandom() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kCopies = paramKey<kParams_MeshMultiplyRandom, "copies">();
  static constexpr auto kTranslationStep = paramKey<kParams_MeshMultiplyRandom, "translationStep">();
  static constexpr auto kRotationStep = paramKey<kParams_MeshMultiplyRandom, "rotationStep">();
  static constexpr auto kScaleStep = paramKey<kParams_MeshMultiplyRandom, "scaleStep">();
  static constexpr auto kRandomTranslation = paramKey<kParams_MeshMultiplyRandom, "randomTranslation">();
  static constexpr auto kRandomRotation = paramKey<kParams_MeshMultiplyRandom, "randomRotation">();
  static constexpr auto kRandomScale = paramKey<kParams_MeshMultiplyRandom, "randomScale">();
  static constexpr auto kSeed = paramKey<kParams_MeshMultiplyRandom, "seed">();
};

class MeshSmoothNormals : public MeshOperator {
  PELMAR_OPERATOR(MeshSmoothNormals)
 public:
  MeshSmoothNormals() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kCreaseAngle = paramKey<kParams_MeshSmoothNormals, "creaseAngle">();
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
  static constexpr auto kAxis = paramKey<kParams_MeshWireDeform, "axis">();
  static constexpr auto kSide = paramKey<kParams_MeshWireDeform, "side">();
  static constexpr auto kUOffset = paramKey<kParams_MeshWireDeform, "uOffset">();
  static constexpr auto kUPerUnit = paramKey<kParams_MeshWireDeform, "uPerUnit">();
  static constexpr auto kTangentStep = paramKey<kParams_MeshWireDeform, "tangentStep">();
  static constexpr auto kWidthBase = paramKey<kParams_MeshWireDeform, "widthBase">();
  static constexpr auto kWidthPerUnit = paramKey<kParams_MeshWireDeform, "widthPerUnit">();
  static constexpr auto kTwistStart = paramKey<kParams_MeshWireDeform, "twistStart">();
  static constexpr auto kTwistPerUnit = paramKey<kParams_MeshWireDeform, "twistPerUnit">();
};

// The linear congruential generator MeshMultiplyRandom draws from:
// state = state × 214013 + 2531011 (mod 2^32), yielding (state >> 16) & 0x7FFF.
// Process-wide, like the generator of the C runtime it mirrors.
void meshRandomSeed(uint32_t seed);
int32_t meshRandomNext();

}  // namespace pelmar
