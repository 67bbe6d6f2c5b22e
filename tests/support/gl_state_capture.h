// A record of the GL state the engine's operators may touch, for tests that
// demand an operator leave it as it found it: capabilities, blending, depth,
// polygon and line state, material and light model, fog, clear values,
// matrices and their stack depths, attribute stack depth, active units,
// bindings per unit and the parameters of the bound 2D textures, the program,
// the framebuffer and the viewport. `differences` names every entry that
// changed.
#pragma once
#include <string>
#include <vector>

#include "base/gl.h"
#include "base/gl_entry.h"

namespace pelmar::testing {

// Each scalar of state is one entry, with names and values in step at the same index. Two records
// can only be compared if they were built by the same sequence of calls, because `differences`
// pairs entries by position and not by name.
struct GLStateRecord {
  std::vector<std::string> names;
  std::vector<double> values;

  // A single value keeps its bare name, and an array gets one indexed entry per element. For
  // example, fogColor with n = 4 gives fogColor[0] to fogColor[3].
  void add(const std::string& name, const double* v, int n) {
    for (int i = 0; i < n; ++i) {
      names.push_back(n == 1 ? name : name + "[" + std::to_string(i) + "]");
      values.push_back(v[i]);
    }
  }
  // The 16-slot buffer fits the largest query here, a 4x4 matrix, so n must not exceed 16. Only
  // the first n values that GL writes are recorded.
  void addInt(const char* name, GLenum which, int n = 1) {
    GLint v[16] = {};
    glGetIntegerv(which, v);
    double d[16];
    for (int i = 0; i < n; ++i) d[i] = v[i];
    add(name, d, n);
  }
  void addFloat(const char* name, GLenum which, int n = 1) {
    GLfloat v[16] = {};
    glGetFloatv(which, v);
    double d[16];
    for (int i = 0; i < n; ++i) d[i] = v[i];
    add(name, d, n);
  }
  void addEnabled(const char* name, GLenum cap) {
    // Each capability is stored as 1 or 0, so a change shows as a flip between those two values.
    const double d = glIsEnabled(cap) ? 1 : 0;
    add(name, &d, 1);
  }

  // Names of the entries whose values differ from `other`'s, skipping those
  // that start with one of `ignored`.
  std::vector<std::string> differences(const GLStateRecord& other, const std::vector<std::string>& ignored = {}) const {
    std::vector<std::string> out;
    // The loop stops at the shorter record, so any entries past it are never reported.
    for (size_t i = 0; i < names.size() && i < other.names.size(); ++i) {
      bool skip = false;
      // Calling rfind with position 0 is a starts-with test, so the ignored prefix "unit1." skips
      // every entry for unit 1.
      for (const std::string& prefix : ignored) skip = skip || names[i].rfind(prefix, 0) == 0;
      // The message shows `other`'s value first, printed through std::to_string with six decimals,
      // as in "GL_BLEND: 0.000000 -> 1.000000".
      if (!skip && values[i] != other.values[i])
        out.push_back(names[i] + ": " + std::to_string(other.values[i]) + " -> " + std::to_string(values[i]));
    }
    return out;
  }
};

inline GLStateRecord captureGLState() {
  GLStateRecord r;
// The macro turns the enum into its own name, so each entry is named after the constant, such as
// GL_BLEND.
#define PELMAR_CAP(c) r.addEnabled(#c, c)
  PELMAR_CAP(GL_ALPHA_TEST);
  PELMAR_CAP(GL_BLEND);
  PELMAR_CAP(GL_COLOR_MATERIAL);
  PELMAR_CAP(GL_CULL_FACE);
  PELMAR_CAP(GL_DEPTH_TEST);
  PELMAR_CAP(GL_FOG);
  PELMAR_CAP(GL_LIGHTING);
  PELMAR_CAP(GL_LIGHT0);
  PELMAR_CAP(GL_LIGHT1);
  PELMAR_CAP(GL_NORMALIZE);
  PELMAR_CAP(GL_POLYGON_OFFSET_FILL);
  PELMAR_CAP(GL_MULTISAMPLE);
  PELMAR_CAP(GL_SCISSOR_TEST);
  PELMAR_CAP(GL_VERTEX_ARRAY);
  PELMAR_CAP(GL_NORMAL_ARRAY);
  PELMAR_CAP(GL_COLOR_ARRAY);
#undef PELMAR_CAP
  r.addInt("blendSrcRGB", GL_BLEND_SRC_RGB);
  r.addInt("blendDstRGB", GL_BLEND_DST_RGB);
  r.addInt("blendSrcAlpha", GL_BLEND_SRC_ALPHA);
  r.addInt("blendDstAlpha", GL_BLEND_DST_ALPHA);
  r.addInt("blendEquationRGB", GL_BLEND_EQUATION_RGB);
  r.addInt("blendEquationAlpha", GL_BLEND_EQUATION_ALPHA);
  r.addInt("alphaFunc", GL_ALPHA_TEST_FUNC);
  r.addFloat("alphaRef", GL_ALPHA_TEST_REF);
  r.addInt("depthFunc", GL_DEPTH_FUNC);
  r.addInt("depthMask", GL_DEPTH_WRITEMASK);
  r.addInt("polygonMode", GL_POLYGON_MODE, 2);
  r.addInt("cullFace", GL_CULL_FACE_MODE);
  r.addFloat("lineWidth", GL_LINE_WIDTH);
  r.addInt("lightModelLocalViewer", GL_LIGHT_MODEL_LOCAL_VIEWER);
  r.addInt("fogMode", GL_FOG_MODE);
  r.addFloat("fogColor", GL_FOG_COLOR, 4);
  r.addFloat("currentColor", GL_CURRENT_COLOR, 4);
  r.addFloat("clearColor", GL_COLOR_CLEAR_VALUE, 4);
  r.addFloat("clearDepth", GL_DEPTH_CLEAR_VALUE);
  {
    // Ambient, diffuse, specular and emission for the front face are flattened row by row, so
    // material[4] to material[7] hold the diffuse colour.
    GLfloat m[4][4];
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, m[0]);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, m[1]);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, m[2]);
    glGetMaterialfv(GL_FRONT, GL_EMISSION, m[3]);
    double d[16];
    for (int i = 0; i < 16; ++i) d[i] = m[i / 4][i % 4];
    r.add("material", d, 16);
  }
  r.addInt("matrixMode", GL_MATRIX_MODE);
  r.addFloat("modelview", GL_MODELVIEW_MATRIX, 16);
  r.addFloat("projection", GL_PROJECTION_MATRIX, 16);
  r.addInt("modelviewDepth", GL_MODELVIEW_STACK_DEPTH);
  r.addInt("projectionDepth", GL_PROJECTION_STACK_DEPTH);
  r.addInt("attribDepth", GL_ATTRIB_STACK_DEPTH);
  r.addInt("clientAttribDepth", GL_CLIENT_ATTRIB_STACK_DEPTH);
  r.addInt("activeUnit", GL_ACTIVE_TEXTURE);
  r.addInt("clientActiveUnit", GL_CLIENT_ACTIVE_TEXTURE);
  // The active unit is saved before the loop because the loop changes it for each unit. It is put
  // back at the end so the capture leaves the active unit as it found it.
  GLint active = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  // Only units 0 to 3 are read, and each entry is prefixed unitN. with its unit number.
  for (int u = 0; u < 4; ++u) {
    gl().glActiveTexture(GL_TEXTURE0 + GLenum(u));
    const std::string unit = "unit" + std::to_string(u) + ".";
    r.addEnabled((unit + "texture1D").c_str(), GL_TEXTURE_1D);
    r.addEnabled((unit + "texture2D").c_str(), GL_TEXTURE_2D);
    r.addInt((unit + "binding1D").c_str(), GL_TEXTURE_BINDING_1D);
    r.addInt((unit + "binding2D").c_str(), GL_TEXTURE_BINDING_2D);
    r.addFloat((unit + "textureMatrix").c_str(), GL_TEXTURE_MATRIX, 16);
    r.addInt((unit + "textureDepth").c_str(), GL_TEXTURE_STACK_DEPTH);
  }
  gl().glActiveTexture(GLenum(active));
  r.addInt("program", GL_CURRENT_PROGRAM);
  r.addInt("drawFramebuffer", GL_DRAW_FRAMEBUFFER_BINDING_EXT);
  r.addInt("readFramebuffer", GL_READ_FRAMEBUFFER_BINDING_EXT);
  r.addInt("viewport", GL_VIEWPORT, 4);
  return r;
}

// The wrap and filter parameters of a 2D texture (binding kept).
inline GLStateRecord captureTextureParams(GLuint texture, const std::string& name) {
  GLStateRecord r;
  // Texture 0 gives an empty record, which `differences` then compares against nothing.
  if (texture == 0) return r;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  // glGetTexParameteriv reads the texture bound on the active unit, so the texture is bound here
  // and the previous binding is restored afterwards.
  glBindTexture(GL_TEXTURE_2D, texture);
  // Each label is appended to `name`, so the name tex gives entries tex.wrapS to tex.magFilter.
  for (auto [pname, label] : {std::pair{GL_TEXTURE_WRAP_S, ".wrapS"},
                              {GL_TEXTURE_WRAP_T, ".wrapT"},
                              {GL_TEXTURE_MIN_FILTER, ".minFilter"},
                              {GL_TEXTURE_MAG_FILTER, ".magFilter"}}) {
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GLenum(pname), &v);
    const double d = v;
    r.add(name + label, &d, 1);
  }
  glBindTexture(GL_TEXTURE_2D, GLuint(previous));
  return r;
}

}  // namespace pelmar::testing
