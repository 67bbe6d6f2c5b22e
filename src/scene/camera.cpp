// The camera operator.
#include "scene/camera.h"

#include <cmath>
#include <optional>

#include "gpu/gl_state.h"
#include "graph/demo_context.h"
#include "graph/params.h"

namespace pelmar {

namespace {
// Each camera takes the next value as its registry key, starting at 1, so no two cameras built in
// one run share a key.
int32_t gNextCameraId = 1;
}

Camera::Camera() : registryId_(gNextCameraId++) { initParams(kParams); }

void Camera::update() {
  if (!beginUpdate()) return;
  if (SceneOperator* in = singleSceneInput()) updateIfDirty(in);
}

FrustumBounds Camera::frustum() {
  const float zNear = param(kNear)->getValue();
  // Worked example: fieldOfView 45, near 1, aspect 1, zoom 1 and shift 0 give tan 1, half extents
  // 0.5 and bounds -0.5 to 0.5 on both axes.
  const float t = std::tan(param(kFieldOfView)->getValue() * PI / 180.0f);
  const float halfHeight = zNear * t * 0.5f;
  const float halfWidth = param(kAspect)->getValue() * zNear * t * 0.5f;
  float zoom[2], shift[2];
  param(kZoom)->get(zoom);
  param(kShift)->get(shift);
  // Shift moves the centre by a fraction of the half extents, while zoom divides the extents, so a
  // zoom of 2 halves the visible window around that centre.
  const float cx = shift[0] * halfWidth, cy = shift[1] * halfHeight;
  const float ex = halfWidth / zoom[0], ey = halfHeight / zoom[1];
  return {cx - ex, cx + ex, cy - ey, cy + ey, zNear, param(kFar)->getValue()};
}

void Camera::drawPass(SceneRenderContext& context) {
  SceneOperator* input = singleSceneInput();
  if (!input) return;
  const bool drawPass = context.pass == PassDraw;
  const bool shadowPass = context.pass == PassShadow;

  // The light model and clear colour it sets are put back when its subtree
  // is drawn (the matrices by their scopes).
  GLint localViewer = 0;
  GLfloat clearColor[4];
  glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
  // The shadow pass draws under the light's matrices: nothing is touched.
  std::optional<gpu::MatrixScope> projection, textureMatrix, modelview;
  // The lights pass sets the view without clearing or a projection, so lights land in the same eye
  // space as the draw pass.
  if (!shadowPass) {
    if (drawPass) {
      uint8_t c[4];
      param(kClearColor)->getColor(c);
      glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
      const int32_t flags = param(kClearFlags)->getValue();
      glClear(((flags & 1) ? GL_COLOR_BUFFER_BIT : 0) | ((flags & 2) ? GL_DEPTH_BUFFER_BIT : 0));

      const FrustumBounds f = frustum();
      projection.emplace(GL_PROJECTION, true);
      glFrustum(f.left, f.right, f.bottom, f.top, f.zNear, f.zFar);
    }
    textureMatrix.emplace(GL_TEXTURE, true);
    modelview.emplace(GL_MODELVIEW, true);

    const Vec3 eye = add(param(kPosition)->get(), param(kPositionOffset)->get());
    const Vec3 centre = add(param(kTarget)->get(), param(kTargetOffset)->get());
    Vec3 d = sub(centre, eye);
    normalize(d);
    const Vec3 upVector = rotateAroundAxis(up_, d, param(kRoll)->getValue());
    gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, upVector.x, upVector.y, upVector.z);

    // The inverse of the view, kept in the context for the rest of the pass.
    context.cameraToWorld = readMatrix(GL_MODELVIEW_MATRIX);
    invertRigid(context.cameraToWorld);
  }

  updateIfDirty(input);
  // Local viewer is on for the whole subtree; the value read above is put back after the child
  // renders.
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);

  if (drawPass) {
    const Matrix4 view = readMatrix(GL_MODELVIEW_MATRIX);
    const Matrix4 frustumMatrix = readMatrix(GL_PROJECTION_MATRIX);
    Matrix4 inverseView = view, inverseProjection = frustumMatrix;
    invertRigid(inverseView);
    invertPerspective(inverseProjection);
    // Stores the view-projection and its inverse (inverse view times inverse projection) under
    // this camera's key, only in the draw pass.
    DemoContext::instance().setCameraMatrices(registryId_, frustumMatrix * view, inverseView * inverseProjection);
  }

  input->render(context);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, localViewer);
  glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
}

}  // namespace pelmar
