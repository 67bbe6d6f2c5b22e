// Scoped GL state and the C++ snapshot used beyond GL's attribute stack.
//
// [snapshot] [attribute bracket] [matrices] [units and program] [texture parameters]
#include "gpu/gl_state.h"

#include <cstring>

#include "base/gl_entry.h"
#include "gpu/gl_values.h"

namespace pelmar::gpu {

namespace {

// Starts at 0, so a query that GL refuses (and so never writes) yields 0 rather than stack
// garbage.
GLint queryInt(GLenum name) {
  GLint v = 0;
  glGetIntegerv(name, &v);
  return v;
}

// Limits asked once: every context of the process comes from the same driver.
GLint maxAttribDepth() {
  // Cached for the life of the process. Because of the <= 0 test, a driver that reports 0 is asked
  // again on every call instead of the 0 being kept.
  static GLint depth = 0;
  if (depth <= 0) depth = queryInt(GL_MAX_ATTRIB_STACK_DEPTH);
  return depth;
}

// Keeps one cached limit per stack: slot 0 is projection, slot 1 is texture, and slot 2 is every
// other mode, which is treated as modelview.
GLint maxMatrixDepth(GLenum mode) {
  static GLint depths[3] = {0, 0, 0};
  const int i = mode == GL_PROJECTION ? 0 : mode == GL_TEXTURE ? 1 : 2;
  if (depths[i] <= 0)
    depths[i] = queryInt(i == 0   ? GL_MAX_PROJECTION_STACK_DEPTH
                         : i == 1 ? GL_MAX_TEXTURE_STACK_DEPTH
                                  : GL_MAX_MODELVIEW_STACK_DEPTH);
  return depths[i];
}

// Maps a matrix mode to the query for its current depth. Any mode other than projection or texture
// falls through to modelview, as in maxMatrixDepth.
GLenum depthQuery(GLenum mode) {
  return mode == GL_PROJECTION ? GL_PROJECTION_STACK_DEPTH
         : mode == GL_TEXTURE  ? GL_TEXTURE_STACK_DEPTH
                               : GL_MODELVIEW_STACK_DEPTH;
}

// Maps a matrix mode to the query that reads its top matrix. Only MatrixScope uses it, when it
// keeps the matrix in C++ instead of pushing.
GLenum matrixQuery(GLenum mode) {
  return mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : mode == GL_TEXTURE ? GL_TEXTURE_MATRIX : GL_MODELVIEW_MATRIX;
}

// Levels pushed by the scopes themselves (attributes, projection,
// modelview). GL's real depth is asked only when these come near GL's limit,
// so a caller that pushed on its own is still counted where it matters,
// and shallow nesting costs no query.
constexpr int kQueryMargin = 6;
// Raised and lowered only by AttribScope when it really pushes. A scope that fell back to a
// StateSnapshot never counts here.
int gAttribPushes = 0;
// There is no slot for texture matrices. They are never counted, so their room is always checked
// by a real query.
int gMatrixPushes[2] = {0, 0};  // projection, modelview

// Worked example with a limit of 16: up to 9 counted pushes (9 + 6 < 16) answer yes without a
// query. From 10 pushes on, GL's real depth decides, which also catches pushes made outside these
// scopes.
bool roomOnAttribStack() {
  if (gAttribPushes + kQueryMargin < maxAttribDepth()) return true;
  return queryInt(GL_ATTRIB_STACK_DEPTH) < maxAttribDepth();
}

// The matrix test keeps one extra level of margin. With a modelview limit of 32, up to 24 pushes
// (24 + 7 < 32) skip the query. With a projection limit of 2, the shortcut never passes, so
// projection is always queried.
bool roomOnMatrixStack(GLenum mode) {
  if (mode != GL_TEXTURE && gMatrixPushes[mode == GL_PROJECTION ? 0 : 1] + kQueryMargin + 1 < maxMatrixDepth(mode))
    return true;
  return queryInt(depthQuery(mode)) < maxMatrixDepth(mode);
}

// Ignores GL_TEXTURE, which keeps it in step with roomOnMatrixStack, where texture stacks have no
// counter.
void countMatrixPush(GLenum mode, int change) {
  if (mode != GL_TEXTURE) gMatrixPushes[mode == GL_PROJECTION ? 0 : 1] += change;
}

}  // namespace

// ---------------------------------------------------------------------------
// [snapshot]

// The state of the attribute groups that the engine's operators change:
// capabilities, blending, alpha and depth test, polygon and line state,
// material, lights, fog, clear values, viewport, matrix mode, the current
// colour and, per saved unit, the 1D/2D enables, bindings, environment mode
// and the bound 2D texture's wrap and filter. Restored group by group, so a
// snapshot of a narrow mask restores only what such a push would have.
class StateSnapshot {
 public:
  // Captures in the constructor, so the snapshot holds the state as it was when the scope began.
  // restore() may then be called at the end of the scope.
  explicit StateSnapshot(GLbitfield mask) : mask_(mask) { capture(); }
  void restore();

 private:
  // Pairs a capability with the attribute group that glPushAttrib would save it under. A
  // capability is saved when its group or GL_ENABLE_BIT is in the mask.
  struct Cap {
    GLenum cap;
    GLbitfield group;
  };
  static constexpr Cap kCaps[] = {
      {GL_ALPHA_TEST, GL_COLOR_BUFFER_BIT},
      {GL_BLEND, GL_COLOR_BUFFER_BIT},
      {GL_COLOR_MATERIAL, GL_LIGHTING_BIT},
      {GL_CULL_FACE, GL_POLYGON_BIT},
      {GL_DEPTH_TEST, GL_DEPTH_BUFFER_BIT},
      {GL_FOG, GL_FOG_BIT},
      {GL_LIGHTING, GL_LIGHTING_BIT},
      {GL_NORMALIZE, GL_TRANSFORM_BIT},
      {GL_POLYGON_OFFSET_FILL, GL_POLYGON_BIT},
      {GL_POLYGON_OFFSET_LINE, GL_POLYGON_BIT},
      {GL_POLYGON_OFFSET_POINT, GL_POLYGON_BIT},
      {GL_MULTISAMPLE, GL_MULTISAMPLE_BIT},
      {GL_SCISSOR_TEST, GL_SCISSOR_BIT},
      {GL_STENCIL_TEST, GL_STENCIL_BUFFER_BIT},
      {GL_LINE_SMOOTH, GL_LINE_BIT},
      {GL_POINT_SMOOTH, GL_POINT_BIT},
      {GL_RESCALE_NORMAL, GL_TRANSFORM_BIT},
      {GL_VERTEX_PROGRAM_POINT_SIZE, GL_ENABLE_BIT},
      {GL_LIGHT0, GL_LIGHTING_BIT},
      {GL_LIGHT1, GL_LIGHTING_BIT},
      {GL_LIGHT2, GL_LIGHTING_BIT},
      {GL_LIGHT3, GL_LIGHTING_BIT},
      {GL_LIGHT4, GL_LIGHTING_BIT},
      {GL_LIGHT5, GL_LIGHTING_BIT},
      {GL_LIGHT6, GL_LIGHTING_BIT},
      {GL_LIGHT7, GL_LIGHTING_BIT},
  };
  // There are 26 entries: 18 capabilities and the 8 lights. caps_ is indexed in the same order.
  static constexpr int kCapCount = int(sizeof(kCaps) / sizeof(kCaps[0]));
  static constexpr GLenum kMaterialNames[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
  static constexpr GLenum kLightColors[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR};
  static constexpr GLenum kLightScalars[] = {GL_SPOT_CUTOFF, GL_SPOT_EXPONENT, GL_CONSTANT_ATTENUATION,
                                             GL_LINEAR_ATTENUATION, GL_QUADRATIC_ATTENUATION};

  // True when any bit of `group` is in the mask. Passing two bits ORed together therefore means
  // "either group was asked for".
  bool has(GLbitfield group) const { return (mask_ & group) != 0; }
  void capture();

  GLbitfield mask_;
  // Each field below is written only when its group is in the mask. Groups not in the mask keep
  // these defaults and are never sent back to GL, because restore applies the same tests.
  GLboolean caps_[kCapCount] = {};
  // colour buffer
  GLint blend_[6] = {};  // src rgb, dst rgb, src alpha, dst alpha, equation rgb, alpha
  GLint alphaFunc_ = GL_ALWAYS;
  GLfloat alphaRef_ = 0, clearColor_[4] = {}, blendColor_[4] = {};
  GLboolean colorMask_[4] = {};
  GLint drawBuffer_ = 0, readBuffer_ = 0;
  // depth buffer
  GLint depthFunc_ = GL_LESS;
  GLboolean depthMask_ = GL_TRUE;
  GLfloat clearDepth_ = 1;
  // polygon, line, point
  GLint polygonMode_[2] = {}, cullFace_ = GL_BACK, frontFace_ = GL_CCW;
  GLfloat offset_[2] = {}, lineWidth_ = 1, pointSize_ = 1;
  // lighting
  GLint shadeModel_ = GL_SMOOTH, colorMaterial_[2] = {}, lightModel_[2] = {};
  GLfloat lightAmbient_[4] = {};
  // The indices are [face][name][rgba]. Face 0 is GL_FRONT and face 1 is GL_BACK, and names follow
  // kMaterialNames. shininess_ is indexed by face.
  GLfloat material_[2][4][4] = {}, shininess_[2] = {};
  // The indices are [light][colour][rgba] for GL_LIGHT0 to GL_LIGHT7, with colours in kLightColors
  // order. The positions and directions are as GL returns them, in eye space.
  GLfloat lightColor_[8][3][4] = {}, lightPosition_[8][4] = {}, lightDirection_[8][4] = {};
  // For each light, the five values follow kLightScalars order.
  GLfloat lightScalar_[8][5] = {};
  // fog
  GLint fogMode_ = GL_EXP, fogHint_ = GL_DONT_CARE;
  GLfloat fogColor_[4] = {}, fogDensity_ = 1, fogStart_ = 0, fogEnd_ = 1;
  // viewport, transform, current
  GLint viewport_[4] = {}, matrixMode_ = GL_MODELVIEW;
  GLfloat depthRange_[2] = {}, currentColor_[4] = {};
  // textures
  GLint activeUnit_ = GL_TEXTURE0;
  // These per-unit arrays cover units 0 to kSavedTextureUnits - 1 only. Any higher unit is neither
  // read nor restored.
  GLboolean texture1D_[kSavedTextureUnits] = {}, texture2D_[kSavedTextureUnits] = {};
  GLint binding1D_[kSavedTextureUnits] = {}, binding2D_[kSavedTextureUnits] = {};
  GLint envMode_[kSavedTextureUnits] = {};
  // For each unit, the four parameters of its bound 2D texture follow kTextureParams order. They
  // are filled only when that unit had a nonzero 2D binding.
  GLint params2D_[kSavedTextureUnits][4] = {};
};

// Shared by capture and restore, so a parameter is read and written back into the same slot.
constexpr GLenum kTextureParams[4] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_MIN_FILTER,
                                      GL_TEXTURE_MAG_FILTER};

// Each group is read only when its mask bit is set, which mirrors what glPushAttrib would save.
// restore() must apply the very same tests, or it would send back defaults that were never
// captured.
void StateSnapshot::capture() {
  const GLbitfield enable = GL_ENABLE_BIT;
  for (int i = 0; i < kCapCount; ++i)
    if (has(kCaps[i].group | enable)) caps_[i] = glIsEnabled(kCaps[i].cap);
  if (has(GL_COLOR_BUFFER_BIT)) {
    const GLenum names[6] = {GL_BLEND_SRC_RGB,   GL_BLEND_DST_RGB,      GL_BLEND_SRC_ALPHA,
                             GL_BLEND_DST_ALPHA, GL_BLEND_EQUATION_RGB, GL_BLEND_EQUATION_ALPHA};
    for (int i = 0; i < 6; ++i) blend_[i] = queryInt(names[i]);
    alphaFunc_ = queryInt(GL_ALPHA_TEST_FUNC);
    glGetFloatv(GL_ALPHA_TEST_REF, &alphaRef_);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor_);
    glGetFloatv(GL_BLEND_COLOR, blendColor_);
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask_);
    drawBuffer_ = queryInt(GL_DRAW_BUFFER);
  }
  // The read buffer is in the pixel-mode group, while the draw buffer goes with the colour buffer
  // group. This follows glPushAttrib's grouping.
  if (has(GL_PIXEL_MODE_BIT)) readBuffer_ = queryInt(GL_READ_BUFFER);
  if (has(GL_DEPTH_BUFFER_BIT)) {
    depthFunc_ = queryInt(GL_DEPTH_FUNC);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask_);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth_);
  }
  if (has(GL_POLYGON_BIT)) {
    glGetIntegerv(GL_POLYGON_MODE, polygonMode_);
    cullFace_ = queryInt(GL_CULL_FACE_MODE);
    frontFace_ = queryInt(GL_FRONT_FACE);
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &offset_[0]);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &offset_[1]);
  }
  if (has(GL_LINE_BIT)) glGetFloatv(GL_LINE_WIDTH, &lineWidth_);
  if (has(GL_POINT_BIT)) glGetFloatv(GL_POINT_SIZE, &pointSize_);
  if (has(GL_LIGHTING_BIT)) {
    shadeModel_ = queryInt(GL_SHADE_MODEL);
    colorMaterial_[0] = queryInt(GL_COLOR_MATERIAL_FACE);
    colorMaterial_[1] = queryInt(GL_COLOR_MATERIAL_PARAMETER);
    lightModel_[0] = queryInt(GL_LIGHT_MODEL_LOCAL_VIEWER);
    lightModel_[1] = queryInt(GL_LIGHT_MODEL_TWO_SIDE);
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, lightAmbient_);
    // Reads the material of both faces. AttribScope, by contrast, keeps only the front face.
    for (int f = 0; f < 2; ++f) {
      const GLenum face = f == 0 ? GL_FRONT : GL_BACK;
      for (int k = 0; k < 4; ++k) glGetMaterialfv(face, kMaterialNames[k], material_[f][k]);
      glGetMaterialfv(face, GL_SHININESS, &shininess_[f]);
    }
    // Reads all eight fixed-function lights, whether or not each one is enabled.
    for (int l = 0; l < 8; ++l) {
      const GLenum light = GL_LIGHT0 + GLenum(l);
      for (int k = 0; k < 3; ++k) glGetLightfv(light, kLightColors[k], lightColor_[l][k]);
      glGetLightfv(light, GL_POSITION, lightPosition_[l]);
      glGetLightfv(light, GL_SPOT_DIRECTION, lightDirection_[l]);
      for (int k = 0; k < 5; ++k) glGetLightfv(light, kLightScalars[k], &lightScalar_[l][k]);
    }
  }
  if (has(GL_FOG_BIT)) {
    fogMode_ = queryInt(GL_FOG_MODE);
    glGetFloatv(GL_FOG_COLOR, fogColor_);
    glGetFloatv(GL_FOG_DENSITY, &fogDensity_);
    glGetFloatv(GL_FOG_START, &fogStart_);
    glGetFloatv(GL_FOG_END, &fogEnd_);
  }
  if (has(GL_HINT_BIT)) fogHint_ = queryInt(GL_FOG_HINT);
  if (has(GL_VIEWPORT_BIT)) {
    glGetIntegerv(GL_VIEWPORT, viewport_);
    glGetFloatv(GL_DEPTH_RANGE, depthRange_);
  }
  if (has(GL_TRANSFORM_BIT)) matrixMode_ = queryInt(GL_MATRIX_MODE);
  if (has(GL_CURRENT_BIT)) glGetFloatv(GL_CURRENT_COLOR, currentColor_);
  // Enables are saved under either the texture bit or the enable bit. Bindings, environment mode
  // and parameters are saved only under the texture bit, which is what the continue below
  // enforces.
  if (has(GL_TEXTURE_BIT | GL_ENABLE_BIT)) {
    activeUnit_ = queryInt(GL_ACTIVE_TEXTURE);
    const GLEntryPoints& g = gl();
    for (int u = 0; u < kSavedTextureUnits; ++u) {
      // Texture enables and bindings belong to the active unit, so each unit is selected in turn.
      // That is why the unit found on entry is selected again after the loop.
      g.glActiveTexture(GL_TEXTURE0 + GLenum(u));
      texture1D_[u] = glIsEnabled(GL_TEXTURE_1D);
      texture2D_[u] = glIsEnabled(GL_TEXTURE_2D);
      if (!has(GL_TEXTURE_BIT)) continue;
      binding1D_[u] = queryInt(GL_TEXTURE_BINDING_1D);
      binding2D_[u] = queryInt(GL_TEXTURE_BINDING_2D);
      glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode_[u]);
      // Parameters are read only for a nonzero binding. restore() uses the same test, so the
      // default texture object is never touched.
      if (binding2D_[u] != 0)
        for (int k = 0; k < 4; ++k) glGetTexParameteriv(GL_TEXTURE_2D, kTextureParams[k], &params2D_[u][k]);
    }
    g.glActiveTexture(GLenum(activeUnit_));
  }
}

// Applies the groups with the same mask tests as capture(). Only what was captured is written
// back.
void StateSnapshot::restore() {
  const GLEntryPoints& g = gl();
  for (int i = 0; i < kCapCount; ++i)
    if (has(kCaps[i].group | GL_ENABLE_BIT)) (caps_[i] ? glEnable : glDisable)(kCaps[i].cap);
  if (has(GL_COLOR_BUFFER_BIT)) {
    g.glBlendFuncSeparate(GLenum(blend_[0]), GLenum(blend_[1]), GLenum(blend_[2]), GLenum(blend_[3]));
    g.glBlendEquationSeparate(GLenum(blend_[4]), GLenum(blend_[5]));
    glAlphaFunc(GLenum(alphaFunc_), alphaRef_);
    glClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
    // The blend colour is set only when this entry point was loaded. Otherwise GL keeps the blend
    // colour it has.
    if (g.glBlendColor) g.glBlendColor(blendColor_[0], blendColor_[1], blendColor_[2], blendColor_[3]);
    glColorMask(colorMask_[0], colorMask_[1], colorMask_[2], colorMask_[3]);
    glDrawBuffer(GLenum(drawBuffer_));
  }
  if (has(GL_PIXEL_MODE_BIT)) glReadBuffer(GLenum(readBuffer_));
  if (has(GL_DEPTH_BUFFER_BIT)) {
    glDepthFunc(GLenum(depthFunc_));
    glDepthMask(depthMask_);
    glClearDepth(clearDepth_);
  }
  if (has(GL_POLYGON_BIT)) {
    glPolygonMode(GL_FRONT, GLenum(polygonMode_[0]));
    glPolygonMode(GL_BACK, GLenum(polygonMode_[1]));
    glCullFace(GLenum(cullFace_));
    glFrontFace(GLenum(frontFace_));
    glPolygonOffset(offset_[0], offset_[1]);
  }
  if (has(GL_LINE_BIT)) glLineWidth(lineWidth_);
  if (has(GL_POINT_BIT)) glPointSize(pointSize_);
  if (has(GL_LIGHTING_BIT)) {
    glShadeModel(GLenum(shadeModel_));
    glColorMaterial(GLenum(colorMaterial_[0]), GLenum(colorMaterial_[1]));
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, lightModel_[0]);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, lightModel_[1]);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, lightAmbient_);
    for (int f = 0; f < 2; ++f) {
      const GLenum face = f == 0 ? GL_FRONT : GL_BACK;
      for (int k = 0; k < 4; ++k) glMaterialfv(face, kMaterialNames[k], material_[f][k]);
      glMaterialf(face, GL_SHININESS, shininess_[f]);
    }
    // Positions and directions were read in eye space: put them back under
    // an identity modelview so GL does not transform them again.
    GLint mode = queryInt(GL_MATRIX_MODE);
    // Keeps the current modelview matrix and mode so that they can be put back after the lights.
    // The restore thus changes neither.
    float modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (int l = 0; l < 8; ++l) {
      const GLenum light = GL_LIGHT0 + GLenum(l);
      for (int k = 0; k < 3; ++k) glLightfv(light, kLightColors[k], lightColor_[l][k]);
      glLightfv(light, GL_POSITION, lightPosition_[l]);
      glLightfv(light, GL_SPOT_DIRECTION, lightDirection_[l]);
      for (int k = 0; k < 5; ++k) glLightf(light, kLightScalars[k], lightScalar_[l][k]);
    }
    // Reloads the caller's modelview only after all eight lights are set. It is then followed by
    // the matrix mode found before the light loop.
    glLoadMatrixf(modelview);
    glMatrixMode(GLenum(mode));
  }
  if (has(GL_FOG_BIT)) {
    glFogi(GL_FOG_MODE, fogMode_);
    glFogfv(GL_FOG_COLOR, fogColor_);
    glFogf(GL_FOG_DENSITY, fogDensity_);
    glFogf(GL_FOG_START, fogStart_);
    glFogf(GL_FOG_END, fogEnd_);
  }
  if (has(GL_HINT_BIT)) glHint(GL_FOG_HINT, GLenum(fogHint_));
  if (has(GL_VIEWPORT_BIT)) {
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    glDepthRange(depthRange_[0], depthRange_[1]);
  }
  // Runs after the lighting block, which selected GL_MODELVIEW for a while. The captured matrix
  // mode is therefore the one that finally holds.
  if (has(GL_TRANSFORM_BIT)) glMatrixMode(GLenum(matrixMode_));
  if (has(GL_CURRENT_BIT)) glColor4fv(currentColor_);
  if (has(GL_TEXTURE_BIT | GL_ENABLE_BIT)) {
    // Selects each saved unit in turn. The loop ends with unit 3 active, which is why the active
    // unit is set again after it.
    for (int u = 0; u < kSavedTextureUnits; ++u) {
      g.glActiveTexture(GL_TEXTURE0 + GLenum(u));
      (texture1D_[u] ? glEnable : glDisable)(GL_TEXTURE_1D);
      (texture2D_[u] ? glEnable : glDisable)(GL_TEXTURE_2D);
      if (!has(GL_TEXTURE_BIT)) continue;
      glBindTexture(GL_TEXTURE_1D, GLuint(binding1D_[u]));
      glBindTexture(GL_TEXTURE_2D, GLuint(binding2D_[u]));
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode_[u]);
      if (binding2D_[u] != 0)
        for (int k = 0; k < 4; ++k) glTexParameteri(GL_TEXTURE_2D, kTextureParams[k], params2D_[u][k]);
    }
    g.glActiveTexture(GLenum(activeUnit_));
  }
}

// ---------------------------------------------------------------------------
// [attribute bracket]

namespace {
// Holds the same four names as StateSnapshot's private kMaterialNames, which AttribScope cannot
// reach.
constexpr GLenum kFrontMaterial[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
}

// When GL's stack has no room, the scope snapshots the mask in C++ and pushes nothing. The
// destructor tells the two cases apart by whether saved_ is set.
AttribScope::AttribScope(GLbitfield mask) : mask_(mask) {
  if (!roomOnAttribStack()) {
    saved_ = std::make_unique<StateSnapshot>(mask);
    return;
  }
  glPushAttrib(mask);
  ++gAttribPushes;
  // Rows 0 to 3 of material_ hold the front colours, and element 0 of row 4 holds the shininess.
  // This is read right after the push, so it is the material that the pop will put back.
  if (mask_ & GL_LIGHTING_BIT) {
    for (int k = 0; k < 4; ++k) glGetMaterialfv(GL_FRONT, kFrontMaterial[k], material_[k]);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &material_[4][0]);
  }
}

// Scopes must end in reverse order of construction. glPopAttrib pops whatever level is on top, and
// gAttribPushes is lowered here to match the increment in the constructor.
AttribScope::~AttribScope() {
  if (saved_) {
    saved_->restore();
  } else {
    glPopAttrib();
    --gAttribPushes;
    // Mesa keeps the material set by glMaterial as current vertex values
    // too: after a draw, those win over what glPopAttrib put back. Setting
    // the front material again through glMaterial makes the pop hold.
    if (mask_ & GL_LIGHTING_BIT) {
      for (int k = 0; k < 4; ++k) glMaterialfv(GL_FRONT, kFrontMaterial[k], material_[k]);
      glMaterialf(GL_FRONT, GL_SHININESS, material_[4][0]);
    }
  }
}

// ---------------------------------------------------------------------------
// [matrices]

MatrixScope::MatrixScope(GLenum mode, bool identity, int textureUnit) : mode_(mode), unit_(textureUnit) {
  // Read before any mode or unit is selected, so the destructor can give back the caller's mode.
  previousMode_ = queryInt(GL_MATRIX_MODE);
  GLint activeUnit = GL_TEXTURE0;
  // For a texture matrix on a given unit, that unit is selected only for the duration of the
  // constructor. The caller's active unit comes back at the end of it.
  if (unit_ >= 0) {
    activeUnit = queryInt(GL_ACTIVE_TEXTURE);
    gl().glActiveTexture(GL_TEXTURE0 + GLenum(unit_));
  }
  glMatrixMode(mode);
  // When the stack is full, the current matrix is copied into saved_ instead of pushed. The
  // identity load below still happens in both cases.
  if (roomOnMatrixStack(mode)) {
    glPushMatrix();
    countMatrixPush(mode, 1);
  } else {
    savedInCpp_ = true;
    glGetFloatv(matrixQuery(mode), saved_);
  }
  if (identity) glLoadIdentity();
  if (unit_ >= 0) gl().glActiveTexture(GLenum(activeUnit));
}

// Selects the unit and mode again because the caller may have changed them during the scope. The
// pop must hit the same stack as the push.
MatrixScope::~MatrixScope() {
  GLint activeUnit = GL_TEXTURE0;
  if (unit_ >= 0) {
    activeUnit = queryInt(GL_ACTIVE_TEXTURE);
    gl().glActiveTexture(GL_TEXTURE0 + GLenum(unit_));
  }
  glMatrixMode(mode_);
  if (savedInCpp_) {
    // Loads the copied matrix rather than popping, since nothing was pushed.
    glLoadMatrixf(saved_);
  } else {
    glPopMatrix();
    countMatrixPush(mode_, -1);
  }
  // Restores the mode found when the scope began, not the mode that was active just before the
  // scope ends.
  glMatrixMode(GLenum(previousMode_));
  if (unit_ >= 0) gl().glActiveTexture(GLenum(activeUnit));
}

// Selects the scope's unit and mode before multiplying. Afterwards only the active unit is given
// back, so the matrix mode stays mode_.
void MatrixScope::multiply(const float* m) {
  GLint activeUnit = GL_TEXTURE0;
  if (unit_ >= 0) {
    activeUnit = queryInt(GL_ACTIVE_TEXTURE);
    gl().glActiveTexture(GL_TEXTURE0 + GLenum(unit_));
  }
  glMatrixMode(mode_);
  glMultMatrixf(m);
  if (unit_ >= 0) gl().glActiveTexture(GLenum(activeUnit));
}

// ---------------------------------------------------------------------------
// [units and program]

ActiveUnitScope::ActiveUnitScope(int unit) {
  // The value returned is a GL_TEXTUREn enum, so the destructor passes it back unchanged.
  previous_ = queryInt(GL_ACTIVE_TEXTURE);
  gl().glActiveTexture(GL_TEXTURE0 + GLenum(unit));
}

ActiveUnitScope::~ActiveUnitScope() { gl().glActiveTexture(GLenum(previous_)); }

// Only records the client unit and selects nothing. Without a select() call, the destructor sets
// the same unit again.
ClientUnitScope::ClientUnitScope() { previous_ = queryInt(GL_CLIENT_ACTIVE_TEXTURE); }

ClientUnitScope::~ClientUnitScope() { gl().glClientActiveTexture(GLenum(previous_)); }

// Takes a unit number starting at 0 and turns it into GL_TEXTURE0 plus that number. It may be
// called any number of times within the scope.
void ClientUnitScope::select(int unit) { gl().glClientActiveTexture(GL_TEXTURE0 + GLenum(unit)); }

ProgramScope::ProgramScope(GLuint program) {
  // The destructor puts back this program, which may be 0 (no program).
  previous_ = queryInt(GL_CURRENT_PROGRAM);
  gl().glUseProgram(program);
}

ProgramScope::~ProgramScope() { gl().glUseProgram(GLuint(previous_)); }

// ---------------------------------------------------------------------------
// [texture parameters]

void TextureParamScope::change(GLuint texture, GLint wrapS, GLint wrapT, GLint filter) {
  // A value GL would refuse (0 among them) keeps the texture's own.
  if (!isWrapMode(wrapS)) wrapS = 0;
  if (!isWrapMode(wrapT)) wrapT = 0;
  // The same filter goes to both min and mag, so only values both accept survive.
  // GL_LINEAR_MIPMAP_LINEAR passes isMinFilter but fails isMagFilter, so it becomes 0.
  if (!isMinFilter(filter) || !isMagFilter(filter)) filter = 0;
  // Returns before texture_ is set, so the destructor then does nothing.
  if (texture == 0 || (wrapS == 0 && wrapT == 0 && filter == 0)) return;
  // Recorded only when at least one setting will change. The destructor keys off it.
  texture_ = texture;
  // The 2D binding of the active unit is kept and rebound at the end, so binding `texture` leaves
  // no trace.
  const GLint previous = queryInt(GL_TEXTURE_BINDING_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  // All four parameters are saved before any is set. The destructor writes back all four even if
  // only one was changed.
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS_);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT_);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter_);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter_);
  if (wrapS != 0) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
  if (wrapT != 0) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
  if (filter != 0) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  }
  glBindTexture(GL_TEXTURE_2D, GLuint(previous));
}

// A scope whose change() was never called, or returned early, restores nothing.
TextureParamScope::~TextureParamScope() {
  if (texture_ == 0) return;
  // As in change(), the active unit's 2D binding is saved around the writes and bound again
  // afterwards.
  const GLint previous = queryInt(GL_TEXTURE_BINDING_2D);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter_);
  glBindTexture(GL_TEXTURE_2D, GLuint(previous));
}

}  // namespace pelmar::gpu
