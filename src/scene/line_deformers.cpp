// Twisted lines and the wire deformer.
//
// [twisted lines] [wire deformer: axis and spline texture] [wire deformer: drawing]
#include "scene/line_deformers.h"

#include <vector>

#include "base/gl_entry.h"
#include "gpu/gl_state.h"
#include "gpu/program.h"
#include "graph/params.h"
#include "scene/texture_units.h"
#include "shaders/scene_twisted_lines_frag.h"
#include "shaders/scene_twisted_lines_vert.h"
#include "shaders/scene_wire_deform_frag.h"
#include "shaders/scene_wire_deform_gloss_frag.h"
#include "shaders/scene_wire_deform_vert.h"
#include "signal/spline.h"

namespace pelmar {

namespace {

// ---------------------------------------------------------------------------
// [twisted lines]

enum {
  kTwistFirstVector,  // offsetA .. phaseB: the eight vectors of the table
  kTwistLineColor = kTwistFirstVector + 8,
  kTwistScatterFrequency,
  kTwistScatterStrength,  // then the seven floats in table order
  kTwistMatCameraTObject = kTwistScatterStrength + 8,
  kTwistColorMap,
  kTwistFogEnabled,
};

const gpu::ProgramSource kTwistedLinesProgram = {
    "SceneTwistedLines",
    scene_twisted_lines_vert,
    scene_twisted_lines_frag,
    {"offsetA", "scaleA", "frequencyA", "phaseA", "offsetB", "scaleB", "frequencyB", "phaseB",
     "lineColor", "scatterFrequency", "scatterStrength", "pointSizeScale", "pointSizeRangeMin",
     "pointSizeRangeMax", "pathShift", "pathDelta", "variationOffset", "variationScale",
     "matCameraTObject", "colorMap", "fogEnabled"}};

}  // namespace

void SceneTwistedLines::update() {
  if (!beginUpdate()) return;
  if (inputs.size() == 1) updateIfDirty(inputs[0]);
}

void SceneTwistedLines::drawPass(SceneRenderContext& context) {
  SceneOperator* scene = singleSceneInput();
  if (!scene) return;
  if (context.pass == PassLights) {
    updateIfDirty(scene);
    scene->render(context);
    return;
  }
  update();
  const gpu::GpuProgram& program = gpu::sharedProgram(kTwistedLinesProgram);
  if (!program.ok()) return;
  const GLEntryPoints& g = gl();

  gpu::AttribScope attributes(GL_ALL_ATTRIB_BITS);
  gpu::ProgramScope useProgram(program.id());
  const ParamKey<ParamKind::Vector4Float> vectors[] = {kOffsetA, kScaleA, kFrequencyA, kPhaseA,
                         kOffsetB, kScaleB, kFrequencyB, kPhaseB};
  float v[4];
  for (int i = 0; i < 8; ++i) {
    param(vectors[i])->get(v);
    g.glUniform4f(program.uniform(kTwistFirstVector + i), v[0], v[1], v[2], v[3]);
  }
  uint8_t color[4];
  param(kLineColor)->getColor(color);
  g.glUniform4f(program.uniform(kTwistLineColor), color[0], color[1], color[2], color[3]);
  param(kScatterFrequency)->get(v);
  g.glUniform4f(program.uniform(kTwistScatterFrequency), v[0], v[1], v[2], v[3]);
  const ParamKey<ParamKind::Float> floats[] = {kScatterStrength, kPointSizeScale, kPointSizeRangeMin, kPointSizeRangeMax,
                        kPathShift,       kPathDelta,      kVariationOffset,   kVariationScale};
  for (int i = 0; i < 8; ++i)
    g.glUniform1f(program.uniform(kTwistScatterStrength + i), param(floats[i])->getValue());
  const Matrix4 modelview = readMatrix(GL_MODELVIEW_MATRIX);
  g.glUniformMatrix4fv(program.uniform(kTwistMatCameraTObject), 1, GL_FALSE, modelview.m);
  g.glUniform1i(program.uniform(kTwistColorMap), 0);
  g.glUniform1i(program.uniform(kTwistFogEnabled), glIsEnabled(GL_FOG) ? 1 : 0);
  glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);

  // The subtree is drawn with this program: no tangent attributes or scale
  // (an enclosing normal mapper's locations belong to its program), and fog
  // decided per draw.
  ProgramFieldsScope programFields(context);
  context.tangentAttributes = false;
  context.fogLocation = program.uniform(kTwistFogEnabled);
  updateIfDirty(scene);
  scene->render(context);
}

// ---------------------------------------------------------------------------
// [wire deformer: axis and spline texture]

namespace {

enum {
  kWireSplineData,
  kWireMapAxisTObject,
  kWireUpAxis,
  kWireUStart,
  kWireULength,
  kWireResolution,
  kWireSplineValueRange,
  kWireScale,
  kWireDeltaScale,
  kWireRotation,
  kWireDeltaRotation,
  kWireDeltaOrigin,
  kWireMatCameraTObject,
  kWireMatObjectTCamera,
  kWireColorMap,
  kWireGlossMap,
  kWireFogEnabled,
};

#define PELMAR_WIRE_UNIFORMS                                                                    \
  {"splineDataTexture2", "mapAxisTObject", "upAxis", "uStart", "uLength", "resolution",         \
   "splineValueRange", "scale", "deltaScale", "rotation", "deltaRotation", "deltaOrigin",        \
   "matCameraTObject", "matObjectTCamera", "colorMap", "glossMap", "fogEnabled"}

// One program per gloss setting: each deformer uses the one its own setting
// names, so a change of that setting shows at once and deformers with
// different settings never rebuild each other's program.
const gpu::ProgramSource kWireProgram = {"SceneWireDeform", scene_wire_deform_vert,
                                         scene_wire_deform_frag, PELMAR_WIRE_UNIFORMS};
const gpu::ProgramSource kWireGlossProgram = {"SceneWireDeform (gloss map)", scene_wire_deform_vert,
                                              scene_wire_deform_gloss_frag, PELMAR_WIRE_UNIFORMS};
#undef PELMAR_WIRE_UNIFORMS

constexpr int kSplineUnit = 2;

// Normalised the way the rest of the engine normalises (a product with the
// reciprocal length, which rounds differently from a division), except that
// a zero vector stays zero instead of turning into NaN.
Vec3 unitOrZero(Vec3 v) {
  if (!(lengthSquared(v) > 0)) return kZeroVec3;
  normalize(v);
  return v;
}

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
  const Vec3 x = unitOrZero(cross(lengthAxis, upAxis));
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
    row[1] = unitOrZero(sub(ahead, row[0]));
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
  if (context.pass == PassLights) {
    updateIfDirty(scene);
    scene->render(context);
    return;
  }
  update();
  if (splineTexture_ == 0) return;
  const bool gloss = param(kGlossMap)->getValue() != 0;
  const gpu::GpuProgram& program = gpu::sharedProgram(gloss ? kWireGlossProgram : kWireProgram);
  programInUse_ = program.id();
  if (!program.ok()) return;
  const GLEntryPoints& g = gl();

  gpu::AttribScope attributes(GL_ALL_ATTRIB_BITS);
  gpu::ProgramScope useProgram(program.id());
  gpu::ActiveUnitScope activeUnit(0);
  UnitTextures units;
  units.bind(kSplineUnit, splineTexture_);

  g.glUniform1i(program.uniform(kWireSplineData), kSplineUnit);
  g.glUniformMatrix4fv(program.uniform(kWireMapAxisTObject), 1, GL_FALSE, mapAxisTObject_.m);
  const Vec3 up = param(kUpAxis)->get();
  g.glUniform3f(program.uniform(kWireUpAxis), up.x, up.y, up.z);
  g.glUniform1f(program.uniform(kWireUStart), param(kUStart)->getValue());
  g.glUniform1f(program.uniform(kWireULength), param(kULength)->getValue());
  g.glUniform1i(program.uniform(kWireResolution), param(kResolution)->getValue());
  float range[2];
  param(kSplineValueRange)->get(range);
  g.glUniform2f(program.uniform(kWireSplineValueRange), range[0], range[1]);
  g.glUniform1f(program.uniform(kWireScale), param(kScale)->getValue());
  g.glUniform1f(program.uniform(kWireDeltaScale), param(kDeltaScale)->getValue());
  // Twists are given in degrees.
  const float toRadians = PI / 180.0f;
  g.glUniform1f(program.uniform(kWireRotation), param(kRotation)->getValue() * toRadians);
  g.glUniform1f(program.uniform(kWireDeltaRotation),
                param(kDeltaRotation)->getValue() * toRadians);
  g.glUniform1f(program.uniform(kWireDeltaOrigin), param(kDeltaOrigin)->getValue());
  const Matrix4 modelview = readMatrix(GL_MODELVIEW_MATRIX);
  Matrix4 inverse = modelview;
  invertRigid(inverse);
  g.glUniformMatrix4fv(program.uniform(kWireMatCameraTObject), 1, GL_FALSE, modelview.m);
  g.glUniformMatrix4fv(program.uniform(kWireMatObjectTCamera), 1, GL_FALSE, inverse.m);
  g.glUniform1i(program.uniform(kWireColorMap), 0);
  g.glUniform1i(program.uniform(kWireGlossMap), 1);
  g.glUniform1i(program.uniform(kWireFogEnabled), glIsEnabled(GL_FOG) ? 1 : 0);
  g.glActiveTexture(GL_TEXTURE0);

  // As for the twisted lines: this program's fog, no tangent attributes.
  ProgramFieldsScope programFields(context);
  context.tangentAttributes = false;
  context.fogLocation = program.uniform(kWireFogEnabled);
  updateIfDirty(scene);
  scene->render(context);
}

}  // namespace pelmar
