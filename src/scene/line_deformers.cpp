// Twisted lines and the wire deformer.
//
// [twisted lines] [wire deformer: axis and spline texture] [wire deformer: drawing]
#include "scene/line_deformers.h"

#include <vector>

#include "base/gl_entry.h"
#include "gpu/gl_state.h"
#include "gpu/texture_units.h"
#include "gpu/uniforms.h"
#include "gpu/program.h"
#include "graph/params.h"
#include "shaders/scene_twisted_lines_frag.h"
#include "shaders/scene_twisted_lines_vert.h"
#include "shaders/scene_wire_deform_frag.h"
#include "shaders/scene_wire_deform_gloss_frag.h"
#include "shaders/scene_wire_deform_vert.h"
#include "signal/spline.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// [twisted lines]

// The eight vectors and the eight floats are set in loops: each group stands
// in the list in the order of its parameters.
namespace twisted_lines {
// clang-format off
#define PELMAR_LIST(S, U)                                                                                         \
  U(offsetA)                                                                                                      \
  U(scaleA) U(frequencyA) U(phaseA) U(offsetB) U(scaleB) U(frequencyB) U(phaseB) U(lineColor) U(scatterFrequency) \
      U(scatterStrength) U(pointSizeScale) U(pointSizeRangeMin) U(pointSizeRangeMax) U(pathShift) U(pathDelta)    \
          U(variationOffset) U(variationScale) U(matCameraTObject) S(colorMap, 0) U(fogEnabled)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
static_assert(phaseB == offsetA + 7 && variationScale == scatterStrength + 7);
const gpu::RegisteredProgram kProgram{"SceneTwistedLines", scene_twisted_lines_vert, scene_twisted_lines_frag,
                                      kUniforms};
}  // namespace twisted_lines

void SceneTwistedLines::update() {
  if (!beginUpdate()) return;
  if (inputs.size() == 1) updateIfDirty(inputs[0]);
}

void SceneTwistedLines::drawPass(SceneRenderContext& context) {
  SceneOperator* scene = singleSceneInput();
  if (!scene) return;
  if (passLightsThrough(scene, context)) return;
  update();
  const gpu::GpuProgram& program = gpu::sharedProgram(twisted_lines::kProgram);
  if (!program.ok()) return;
  using namespace twisted_lines;

  ProgramDrawScope scope(program);
  const ParamKey<ParamKind::Vector4Float> vectors[] = {kOffsetA, kScaleA, kFrequencyA, kPhaseA,
                                                       kOffsetB, kScaleB, kFrequencyB, kPhaseB};
  float v[4];
  for (int i = 0; i < 8; ++i) {
    param(vectors[i])->get(v);
    gpu::setUniform(program.uniform(offsetA + i), Vec4{v[0], v[1], v[2], v[3]});
  }
  uint8_t color[4];
  param(kLineColor)->getColor(color);
  gpu::setUniform(program.uniform(lineColor), Vec4{float(color[0]), float(color[1]), float(color[2]), float(color[3])});
  param(kScatterFrequency)->get(v);
  gpu::setUniform(program.uniform(scatterFrequency), Vec4{v[0], v[1], v[2], v[3]});
  const ParamKey<ParamKind::Float> floats[] = {kScatterStrength,   kPointSizeScale, kPointSizeRangeMin,
                                               kPointSizeRangeMax, kPathShift,      kPathDelta,
                                               kVariationOffset,   kVariationScale};
  for (int i = 0; i < 8; ++i) gpu::setUniform(program.uniform(scatterStrength + i), param(floats[i])->getValue());
  gpu::setUniform(program.uniform(matCameraTObject), readMatrix(GL_MODELVIEW_MATRIX));
  gpu::setUniform(program.uniform(fogEnabled), GLint(glIsEnabled(GL_FOG) ? 1 : 0));
  glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);

  // The subtree is drawn with this program: no tangent attributes or scale
  // (an enclosing normal mapper's locations belong to its program), and fog
  // decided per draw.
  ProgramFieldsScope programFields(context);
  context.tangentAttributes = false;
  context.fogLocation = program.uniform(fogEnabled);
  updateIfDirty(scene);
  scene->render(context);
}

// ---------------------------------------------------------------------------
// [wire deformer: axis and spline texture]

namespace {}  // namespace

// One program per gloss setting: each deformer uses the one its own setting
// names, so a change of that setting shows at once and deformers with
// different settings never rebuild each other's program.
// The gloss program reads one sampler more, listed last so that the names
// both have share their indices.
namespace wire_deform {
// clang-format off
#define PELMAR_WIRE_LIST(S, U)                                                                               \
  S(splineDataTexture2, 2)                                                                                   \
  U(mapAxisTObject)                                                                                          \
  U(upAxis)                                                                                                  \
  U(uStart) U(uLength) U(resolution) U(splineValueRange) U(scale) U(deltaScale) U(rotation) U(deltaRotation) \
      U(deltaOrigin) U(matCameraTObject) U(matObjectTCamera) S(colorMap, 0) U(fogEnabled)
PELMAR_UNIFORMS(PELMAR_WIRE_LIST)
// clang-format on
const gpu::RegisteredProgram kProgram{"SceneWireDeform", scene_wire_deform_vert, scene_wire_deform_frag, kUniforms};
}  // namespace wire_deform
namespace wire_deform_gloss {
// clang-format off
#define PELMAR_LIST(S, U) PELMAR_WIRE_LIST(S, U) S(glossMap, 1)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
#undef PELMAR_WIRE_LIST
const gpu::RegisteredProgram kProgram{"SceneWireDeform (gloss map)", scene_wire_deform_vert,
                                      scene_wire_deform_gloss_frag, kUniforms};
}  // namespace wire_deform_gloss

namespace {

constexpr int kSplineUnit = 2;
static_assert(wire_deform::kUniforms[wire_deform::splineDataTexture2].samplerUnit == kSplineUnit);

}  // namespace

SceneWireDeform::~SceneWireDeform() {
  if (splineTexture_) glDeleteTextures(1, &splineTexture_);
}

void SceneWireDeform::update() {
  if (!beginUpdate()) return;
  if (inputs.size() != 2 && inputs.size() != 3) return;
  updateIfDirty(inputs[0]);

  // Object coordinates to the axis frame, in which lengthAxis is y.
  const Vec3 lengthAxis = param(kLengthAxis)->get();
  const Vec3 upAxis = param(kUpAxis)->get();
  const Vec3 x = normalizedOrZero(cross(lengthAxis, upAxis));
  const Vec3 z = cross(x, lengthAxis);
  Matrix4 m = kIdentity;
  const Vec3 columns[3] = {x, lengthAxis, z};
  for (int c = 0; c < 3; ++c) {
    m.m[4 * c] = columns[c].x;
    m.m[4 * c + 1] = columns[c].y;
    m.m[4 * c + 2] = columns[c].z;
  }
  invertRigid(m);
  mapAxisTObject_ = m;

  sampleSpline();
}

void SceneWireDeform::sampleSpline() {
  auto* path = inputAs<SplineOperator>(this, 1);
  auto* modulation = inputs.size() == 3 ? inputAs<SplineOperator>(this, 2) : nullptr;
  const int32_t stamps[5] = {inputs[1]->revision(), inputs.size() == 3 ? inputs[2]->revision() : -1,
                             param(kResolution)->revision(), param(kSplineValueRange)->revision(),
                             param(kTangentDelta)->revision()};
  bool same = sampled_;
  for (int i = 0; i < 5; ++i) same = same && stamps[i] == stamps_[i];
  if (same) return;
  sampled_ = true;
  for (int i = 0; i < 5; ++i) stamps_[i] = stamps[i];
  if (splineTexture_) glDeleteTextures(1, &splineTexture_);
  splineTexture_ = 0;
  splineCharge_.clear();

  // The rows are spaced by 1 / (n - 1) and bounded before they are allocated;
  // the texture (4 × n RGB32F) and the rows that fill it are charged first.
  const int32_t n = param(kResolution)->getValue();
  if (n < 2 || n > kMaxSplineRows || !path) return;
  if (!splineCharge_.set(uint64_t(n) * 4 * sizeof(Vec3) * 2, "spline texture", this)) return;
  if (path->isDirty()) pullUpdate(path);
  if (modulation && modulation->isDirty()) pullUpdate(modulation);
  float range[2];
  param(kSplineValueRange)->get(range);
  const float delta = param(kTangentDelta)->getValue();

  std::vector<Vec3> rows(size_t(n) * 4, kZeroVec3);
  for (int32_t i = 0; i < n; ++i) {
    const float t = range[0] + float(i) / float(n - 1) * (range[1] - range[0]);
    Vec3* row = &rows[size_t(i) * 4];
    path->evaluate(row[0], t);
    Vec3 ahead;
    path->evaluate(ahead, t + delta);
    row[1] = normalizedOrZero(sub(ahead, row[0]));
    if (modulation) modulation->evaluate(row[2], t);
  }

  gpu::ActiveUnitScope activeUnit(kSplineUnit);
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glGenTextures(1, &splineTexture_);
  glBindTexture(GL_TEXTURE_2D, splineTexture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB32F, 4, n, 0, GL_RGB, GL_FLOAT, rows.data());
  splineCharge_.set(uint64_t(n) * 4 * sizeof(Vec3));  // the rows go, the texture stays
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, GLuint(previous));
  ++uploads_;
}

// ---------------------------------------------------------------------------
// [wire deformer: drawing]

void SceneWireDeform::drawPass(SceneRenderContext& context) {
  if (inputs.size() != 2 && inputs.size() != 3) return;
  SceneOperator* scene = sceneInput(0);
  if (!scene) return;
  if (passLightsThrough(scene, context)) return;
  update();
  if (splineTexture_ == 0) return;
  const bool gloss = param(kGlossMap)->getValue() != 0;
  const gpu::GpuProgram& program = gpu::sharedProgram(gloss ? wire_deform_gloss::kProgram : wire_deform::kProgram);
  programInUse_ = program.id();
  if (!program.ok()) return;
  const GLEntryPoints& g = gl();

  ProgramDrawScope scope(program);
  gpu::UnitTextures units;
  units.bind(kSplineUnit, splineTexture_);

  gpu::setUniform(program.uniform(wire_deform::mapAxisTObject), mapAxisTObject_);
  gpu::setUniform(program.uniform(wire_deform::upAxis), param(kUpAxis)->get());
  gpu::setUniform(program.uniform(wire_deform::uStart), param(kUStart)->getValue());
  gpu::setUniform(program.uniform(wire_deform::uLength), param(kULength)->getValue());
  gpu::setUniform(program.uniform(wire_deform::resolution), GLint(param(kResolution)->getValue()));
  float range[2];
  param(kSplineValueRange)->get(range);
  gpu::setUniform(program.uniform(wire_deform::splineValueRange), gpu::Vec2f{range[0], range[1]});
  gpu::setUniform(program.uniform(wire_deform::scale), param(kScale)->getValue());
  gpu::setUniform(program.uniform(wire_deform::deltaScale), param(kDeltaScale)->getValue());
  // Twists are given in degrees.
  const float toRadians = PI / 180.0f;
  gpu::setUniform(program.uniform(wire_deform::rotation), param(kRotation)->getValue() * toRadians);
  gpu::setUniform(program.uniform(wire_deform::deltaRotation), param(kDeltaRotation)->getValue() * toRadians);
  gpu::setUniform(program.uniform(wire_deform::deltaOrigin), param(kDeltaOrigin)->getValue());
  const Matrix4 modelview = readMatrix(GL_MODELVIEW_MATRIX);
  Matrix4 inverse = modelview;
  invertRigid(inverse);
  gpu::setUniform(program.uniform(wire_deform::matCameraTObject), modelview);
  gpu::setUniform(program.uniform(wire_deform::matObjectTCamera), inverse);
  gpu::setUniform(program.uniform(wire_deform::fogEnabled), GLint(glIsEnabled(GL_FOG) ? 1 : 0));
  g.glActiveTexture(GL_TEXTURE0);

  // As for the twisted lines: this program's fog, no tangent attributes.
  ProgramFieldsScope programFields(context);
  context.tangentAttributes = false;
  context.fogLocation = program.uniform(wire_deform::fogEnabled);
  updateIfDirty(scene);
  scene->render(context);
}

}  // namespace pelmar
