// The camera: projection, view, clearing and the camera registry.
#pragma once
#include "scene/scene_operator.h"
#include "scene/scene_params.h"

namespace pelmar {

struct FrustumBounds {
  float left, right, bottom, top, zNear, zFar;
};

class Camera : public SceneOperator {
  PELMAR_OPERATOR(Camera)
 public:
  static constexpr int kPosition = paramIndex(kParams_Camera, "position");
  static constexpr int kTarget = paramIndex(kParams_Camera, "target");
  static constexpr int kRoll = paramIndex(kParams_Camera, "roll");
  static constexpr int kFieldOfView = paramIndex(kParams_Camera, "fieldOfView");
  static constexpr int kZoom = paramIndex(kParams_Camera, "zoom");
  static constexpr int kShift = paramIndex(kParams_Camera, "shift");
  static constexpr int kAspect = paramIndex(kParams_Camera, "aspect");
  static constexpr int kClearFlags = paramIndex(kParams_Camera, "clearFlags");
  static constexpr int kClearColor = paramIndex(kParams_Camera, "clearColor");
  static constexpr int kNear = paramIndex(kParams_Camera, "near");
  static constexpr int kFar = paramIndex(kParams_Camera, "far");
  static constexpr int kPositionOffset = paramIndex(kParams_Camera, "positionOffset");
  static constexpr int kTargetOffset = paramIndex(kParams_Camera, "targetOffset");

  Camera();
  void update() override;
  // Lights and draw passes: the view (and in the draw pass the clear, the
  // projection and the registry entry) around the child; shadow pass: the
  // child alone, under the light's matrices.
  void drawPass(SceneRenderContext& context) override;

  // The frustum from the current parameters. The whole field-of-view angle
  // goes into the tangent: tan(fov) * near / 2 is the half height.
  FrustumBounds frustum();
  // This camera's key in the demo context's camera registry.
  int32_t registryId() const { return registryId_; }

 private:
  const Vec3 up_{0, 1, 0};
  int32_t registryId_;
};

}  // namespace pelmar
