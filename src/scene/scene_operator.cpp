// Scene base: input updates, matrix read-back and the shadow-map pass.
#include "scene/scene_operator.h"

#include "render/render_target.h"

namespace pelmar {

Matrix4 readMatrix(GLenum which) {
  Matrix4 m;
  glGetFloatv(which, m.m);
  return m;
}

void SceneOperator::updateDirtyInputs() {
  for (Operator* in : inputs) updateIfDirty(in);
}

namespace {

// The output as it was before a shadow target took over: the target that was
// active (drawn again, so it is bound and cleared by its own flags) or the
// window's framebuffer.
void restoreOutput(RenderTarget* previous) {
  ActiveTarget& active = ActiveTarget::instance();
  if (previous) {
    previous->draw();
  } else {
    active.setActive(nullptr);
    active.bindActiveOutput();
  }
}

}  // namespace

void SceneOperator::renderShadowMap(SceneRenderContext& context, int32_t index) {
  if (index < 0 || index >= kMaxSceneLights) return;
  LightSlot& slot = context.lights[index];
  if (!glIsEnabled(GL_LIGHT0 + index) || !slot.shadowEnabled || !slot.shadowTarget) return;

  // The light as GL holds it, in the eye space of the camera that set it.
  float position[4] = {0, 0, 0, 1};
  float direction[4] = {0, 0, 1, 0};
  float cutoff = 0;
  glGetLightfv(GL_LIGHT0 + index, GL_POSITION, position);
  glGetLightfv(GL_LIGHT0 + index, GL_SPOT_DIRECTION, direction);
  glGetLightfv(GL_LIGHT0 + index, GL_SPOT_CUTOFF, &cutoff);

  const Vec4 p4 = transform(context.cameraToWorld, Vec4{position[0], position[1], position[2], position[3]});
  const Vec3 p{p4.x, p4.y, p4.z};
  Matrix4 rotation = context.cameraToWorld;
  rotation.m[12] = rotation.m[13] = rotation.m[14] = 0;
  const Vec3 d = transformPoint(rotation, Vec3{direction[0], direction[1], direction[2]});
  const Vec3 look = add(p, d);

  GLint viewport[4];
  GLint matrixMode = GL_MODELVIEW;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  RenderTarget* previous = ActiveTarget::instance().current();
  slot.shadowTarget->draw();

  glClear(GL_DEPTH_BUFFER_BIT);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(2.0 * cutoff, 1.0, 0.1, 1000.0);
  const Matrix4 lightProjection = readMatrix(GL_PROJECTION_MATRIX);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  gluLookAt(p.x, p.y, p.z, look.x, look.y, look.z, 0, 1, 0);
  const Matrix4 lightView = readMatrix(GL_MODELVIEW_MATRIX);
  slot.shadowMatrix = lightProjection * lightView;

  // Effects that need the camera see the light as the camera meanwhile.
  const Matrix4 savedCameraToWorld = context.cameraToWorld;
  context.cameraToWorld = lightView;
  invertRigid(context.cameraToWorld);

  glEnable(GL_POLYGON_OFFSET_FILL);
  context.shadowLightIndex = index;
  render(context);
  context.shadowLightIndex = -1;
  glDisable(GL_POLYGON_OFFSET_FILL);

  context.cameraToWorld = savedCameraToWorld;
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();

  restoreOutput(previous);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glMatrixMode(GLenum(matrixMode));
}

}  // namespace pelmar
