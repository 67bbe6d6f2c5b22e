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
  static constexpr auto kPosition = paramKey<kParams_Camera, "position">();
  static constexpr auto kTarget = paramKey<kParams_Camera, "target">();
  static constexpr auto kRoll = paramKey<kParams_Camera, "roll">();
  static constexpr auto kFieldOfView = paramKey<kParams_Camera, "fieldOfView">();
  static constexpr auto kZoom = paramKey<kParams_Camera, "zoom">();
  static constexpr auto kShift = paramKey<kParams_Camera, "shift">();
  static constexpr auto kAspect = paramKey<kParams_Camera, "aspect">();
  static constexpr auto kClearFlags = paramKey<kParams_Camera, "clearFlags">();
  static constexpr auto kClearColor = paramKey<kParams_Camera, "clearColor">();
  static constexpr auto kNear = paramKey<kParams_Camera, "near">();
  static constexpr auto kFar = paramKey<kParams_Camera, "far">();
  static constexpr auto kPositionOffset = paramKey<kParams_Camera, "positionOffset">();
  static constexpr auto kTargetOffset = paramKey<kParams_Camera, "targetOffset">();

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
