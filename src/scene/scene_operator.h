// The scene family's common ground.
//
//   ScenePass           - lights, shadow and draw: the three walks of a frame
//   LightSlot           - what the lights pass records about one GL light
//   TextureUnitState    - how mesh drawing feeds texture coordinates to a unit
//   SceneRenderContext  - the record passed down a scene in all three passes
//   SceneOperator       - base class: render(context), renderShadowMap
//   StateOperator       - base of the operators that set GL state for their
//                         subtree: the pass rule and the bracket written once
//   updateIfDirty       - the update convention for inputs
//   ProgramDrawScope    - the start of a draw with a class's own program
//
// The scene family draws with the GL state helpers of src/gpu and reads
// render operators only as gpu::TextureSource and gpu::OutputTarget.
#pragma once
#include <cstdint>

#include "base/gl.h"
#include "base/math.h"
#include "gpu/gl_state.h"
#include "gpu/output.h"
#include "gpu/program.h"
#include "graph/operator.h"
#include "graph/profiler.h"

namespace pelmar {

enum ScenePass : int32_t { PassLights = 0, PassShadow = 1, PassDraw = 2 };

inline constexpr int kMaxSceneLights = 8;

struct LightSlot {
  bool shadowEnabled = false;
  int32_t shadowMapSize = 1024;
  gpu::OutputTarget* shadowTarget = nullptr;  // not owned
  Matrix4 shadowMatrix = kIdentity;           // light projection x light view
  // Polygon offset of the light's depth pass.
  float offsetFactor = 0;
  float offsetUnits = 0;
};

struct TextureUnitState {
  bool enabled = false;          // mesh drawing enables a texture-coordinate array
  int32_t uvSet = 0;             // 0 = uv0, 1 and more = uv1
  int32_t samplerLocation = -1;  // sampler uniform set to the unit index; -1 none
};

struct SceneRenderContext {
  int32_t pass = PassDraw;
  bool tangentAttributes = false;
  int32_t tangentLocation = 0;
  int32_t binormalLocation = 0;
  int32_t lightCount = 0;
  int32_t shadowLightIndex = 0;
  LightSlot lights[kMaxSceneLights];
  Matrix4 cameraToWorld = kIdentity;
  Vec3 accumulatedScale{1, 1, 1};
  int32_t scaleLocation = 0;
  // The fogEnabled uniform of the wrapper program in use (-1: none). The mesh
  // drawing sets it from GL_FOG before each draw, so a Fog inside the
  // wrapper's subtree fogs what it draws as a Fog above the wrapper does.
  int32_t fogLocation = -1;
  TextureUnitState textureUnits[2];
};

// The fields through which the mesh drawing feeds the wrapper program in use
// (tangent attributes, scale, fog), saved for a wrapper's subtree and put
// back at its end: each wrapper sets its own, so one nested in another
// never writes into the outer program's locations.
class ProgramFieldsScope {
 public:
  explicit ProgramFieldsScope(SceneRenderContext& context)
      : context_(context),
        tangentAttributes_(context.tangentAttributes),
        tangentLocation_(context.tangentLocation),
        binormalLocation_(context.binormalLocation),
        scaleLocation_(context.scaleLocation),
        fogLocation_(context.fogLocation) {}
  ~ProgramFieldsScope() {
    context_.tangentAttributes = tangentAttributes_;
    context_.tangentLocation = tangentLocation_;
    context_.binormalLocation = binormalLocation_;
    context_.scaleLocation = scaleLocation_;
    context_.fogLocation = fogLocation_;
  }
  ProgramFieldsScope(const ProgramFieldsScope&) = delete;
  ProgramFieldsScope& operator=(const ProgramFieldsScope&) = delete;

 private:
  SceneRenderContext& context_;
  const bool tangentAttributes_;
  const int32_t tangentLocation_, binormalLocation_, scaleLocation_, fogLocation_;
};

class SceneOperator : public Operator {
 public:
  // Draws this subtree for the context's pass (a profiler slice when the
  // profiler records; otherwise drawPass alone).
  void render(SceneRenderContext& context) {
    profile::Slice slice(this, context.pass == PassLights   ? profile::Kind::Lights
                               : context.pass == PassShadow ? profile::Kind::Shadow
                                                            : profile::Kind::Pass);
    drawPass(context);
  }
  // Renders the depth map of light `index` through this subtree: the scene is
  // drawn once more, from the light, into the light's shadow target.
  virtual void renderShadowMap(SceneRenderContext& context, int32_t index);

 protected:
  // What render does for the class.
  virtual void drawPass(SceneRenderContext& context) = 0;
  // Input i as a scene operator; null when missing or of another family.
  SceneOperator* sceneInput(size_t i) const { return inputAs<SceneOperator>(this, i); }
  // Exactly one input, and it is a scene operator: that input, else null.
  SceneOperator* singleSceneInput() const { return inputs.size() == 1 ? sceneInput(0) : nullptr; }
  // Updates every dirty input, in order.
  void updateDirtyInputs();
  // A class that draws with its own program draws nothing of its own in the
  // lights pass: `scene` (null: none) is drawn as it is there, so that its
  // lights are gathered. True when this is the lights pass.
  bool passLightsThrough(SceneOperator* scene, SceneRenderContext& context);
};

// The start of a draw with a class's own program (the normal mapper, the
// line deformers, the particle systems): every attribute group saved, the
// program in use, texture unit 0 active; all put back at the end.
class ProgramDrawScope {
 public:
  explicit ProgramDrawScope(const gpu::GpuProgram& program) : useProgram_(program.id()) {}

 private:
  gpu::AttribScope attributes_{GL_ALL_ATTRIB_BITS};
  gpu::ProgramScope useProgram_;
  gpu::ActiveUnitScope activeUnit_{0};
};

// The operators that set GL state for their subtree (Material, DrawStyle,
// Fog, ZBuffer): in the passes the class names, the state is applied in an
// attribute bracket around the inputs (one bracket per input, or one around
// all of them); in the other passes the inputs are drawn as they are.
class StateOperator : public SceneOperator {
 public:
  enum class Passes { ShadowAndDraw, DrawOnly };
  enum class Bracket { EachInput, AllInputs };
  enum class Inputs { Any, ExactlyOne };

  StateOperator(Passes passes, Bracket bracket, Inputs inputCount, GLbitfield mask)
      : passes_(passes), bracket_(bracket), inputCount_(inputCount), mask_(mask) {}

  // Marks clean and updates every dirty input.
  void update() override;
  void drawPass(SceneRenderContext& context) final;

 protected:
  // Sets the class's state; called inside the bracket.
  virtual void applyState() = 0;

 private:
  const Passes passes_;
  const Bracket bracket_;
  const Inputs inputCount_;
  const GLbitfield mask_;
};

inline void updateIfDirty(Operator* op) {
  if (op && op->isDirty()) pullUpdate(op);
}

// The current matrix of a matrix stack (GL_MODELVIEW_MATRIX, ...).
Matrix4 readMatrix(GLenum which);

}  // namespace pelmar
