// Scene base: input updates, matrix read-back, the state operators' loop and
// the shadow-map pass.
#include "scene/scene_operator.h"

#include <cmath>
#include <optional>

#include "gpu/gl_state.h"

namespace pelmar {

Matrix4 readMatrix(GLenum which) {
  Matrix4 m;
  glGetFloatv(which, m.m);
  return m;
}

void SceneOperator::updateDirtyInputs() {
  for (Operator* in : inputs) updateIfDirty(in);
}

bool SceneOperator::passLightsThrough(SceneOperator* scene, SceneRenderContext& context) {
  if (context.pass != PassLights) return false;
  if (scene) {
    updateIfDirty(scene);
    scene->render(context);
  }
  return true;
}

void StateOperator::update() {
  if (!beginUpdate()) return;
  updateDirtyInputs();
}

void StateOperator::drawPass(SceneRenderContext& context) {
  update();
  if (inputCount_ == Inputs::ExactlyOne && inputs.size() != 1) return;
  if (inputs.empty()) return;
  const bool applies = context.pass == PassDraw || (context.pass == PassShadow && passes_ == Passes::ShadowAndDraw);
  std::optional<gpu::AttribScope> all;
  if (applies && bracket_ == Bracket::AllInputs) {
    all.emplace(mask_);
    applyState();
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    SceneOperator* in = sceneInput(i);
    if (!in) continue;
    updateIfDirty(in);
    if (!applies || bracket_ == Bracket::AllInputs) {
      in->render(context);
      continue;
    }
    gpu::AttribScope each(mask_);
    applyState();
    in->render(context);
  }
}

namespace {
// Below this sine of the angle between a light's direction and +y, the
// shadow map's look-at counts as degenerate (far below any angle an author
// sets; the forward vector's sideways part is then rounding noise or zero).
constexpr float kParallelEpsilon = 1e-7f;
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

  {
    // The shadow target is the output for the pass; afterwards the previous
    // output, framebuffer and viewport are back, neither cleared nor drawn
    // again, so what was drawn there earlier in the frame survives.
    gpu::TargetScope output(*slot.shadowTarget);
    gpu::AttribScope attributes(GL_ALL_ATTRIB_BITS);
    glDepthMask(GL_TRUE);
    glClearDepth(1);
    glClear(GL_DEPTH_BUFFER_BIT);
    gpu::MatrixScope projection(GL_PROJECTION, true);
    gluPerspective(2.0 * cutoff, 1.0, 0.1, 1000.0);
    const Matrix4 lightProjection = readMatrix(GL_PROJECTION_MATRIX);
    gpu::MatrixScope textureMatrix(GL_TEXTURE, true);
    gpu::MatrixScope modelview(GL_MODELVIEW, true);
    // Up is +y. gluLookAt takes its sideways axis from forward x up, with
    // forward = look - p as it computes it (single precision): only where
    // that has no length to normalise, a light looking straight along y, is
    // +z the up vector instead. A spot turned by 3.1416 / 2 keeps +y, so its
    // map does not roll.
    const float forward[3] = {float(double(look.x) - double(p.x)), float(double(look.y) - double(p.y)),
                              float(double(look.z) - double(p.z))};
    const float forwardLength = std::sqrt(forward[0] * forward[0] + forward[1] * forward[1] + forward[2] * forward[2]);
    // |forward x (0, 1, 0)| = |(-forward.z, 0, forward.x)|, relative to |forward|.
    const float sideways = std::sqrt(forward[0] * forward[0] + forward[2] * forward[2]);
    const bool alongY = !(sideways > kParallelEpsilon * forwardLength);
    gluLookAt(p.x, p.y, p.z, look.x, look.y, look.z, 0, alongY ? 0 : 1, alongY ? 1 : 0);
    const Matrix4 lightView = readMatrix(GL_MODELVIEW_MATRIX);
    slot.shadowMatrix = lightProjection * lightView;

    // Effects that need the camera see the light as the camera meanwhile.
    const Matrix4 savedCameraToWorld = context.cameraToWorld;
    context.cameraToWorld = lightView;
    invertRigid(context.cameraToWorld);

    // Depth only, tested and written, pushed back by the light's own offset
    // (every frame, not only the one in which its map was made). Colour
    // writes are masked: nothing reads the map's colour texture.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glPolygonOffset(slot.offsetFactor, slot.offsetUnits);
    glEnable(GL_POLYGON_OFFSET_FILL);
    context.shadowLightIndex = index;
    render(context);
    context.shadowLightIndex = -1;
    glDisable(GL_POLYGON_OFFSET_FILL);

    context.cameraToWorld = savedCameraToWorld;
  }
}

}  // namespace pelmar
