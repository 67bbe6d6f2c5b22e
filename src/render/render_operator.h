// What every render operator shares.
//
//   RenderOperator        - base class: draw, finish, colour and depth textures,
//                           borrowed render texture, output size (inherited
//                           from input 0)
//   drawTexturedQuad      - the quad that covers -1..1 with texture 0..1
//   buildFragmentProgram  - a program of one fragment shader (fixed vertex stage)
//   setUniform...         - uniform setters that look the location up by name
//   EffectPass, runEffectPass - the one full-screen shader pass every
//                           post-processing operator runs
#pragma once
#include <cstdint>
#include <functional>

#include "base/gl.h"
#include "graph/operator.h"
#include "render/render_texture.h"

namespace pelmar {

class IntOperator;
class FloatOperator;
class Vector2FloatOperator;
class Vector4FloatOperator;

class RenderOperator : public Operator {
 public:
  bool isRenderable() const override { return true; }

  // Brings this operator up to date and draws its result into whatever
  // framebuffer is bound. Base: its colour texture as a full-screen quad,
  // alpha-blended.
  virtual void draw();
  // End of a target's use; only render targets act on it.
  virtual void finish() {}
  virtual GLuint colorTexture();
  // Input 0's depth texture when there is an input, otherwise the own one.
  virtual GLuint depthTexture();
  virtual RenderTexture* renderTexture() { return texture_; }
  // Input 0's output size when there is an input, otherwise the own size.
  virtual RenderSize outputSize();

 protected:
  // Input i as a render operator; null when missing or of another family.
  RenderOperator* renderInput(size_t i) const { return inputAs<RenderOperator>(this, i); }

  RenderTexture* texture_ = nullptr;  // borrowed from the pool
  RenderSize size_{};
};

// One quad with texture (0,0)..(1,1) on vertices (-1,-1)..(1,1), counter-clockwise.
void drawTexturedQuad();

struct FragmentProgram {
  GLuint shader = 0;
  GLuint program = 0;
  bool built() const { return program != 0; }
};
// Compiles and links one fragment shader; results are not queried.
FragmentProgram buildFragmentProgram(const char* source);

// Each looks the location up by name and sets it in the program in use.
void setUniformInt(GLuint program, const char* name, GLint value);
void setUniformIntParam(GLuint program, const char* name, IntOperator* param);
void setUniformFloatParam(GLuint program, const char* name, FloatOperator* param);
void setUniformVec2(GLuint program, const char* name, const float v[2]);
void setUniformVec4(GLuint program, const char* name, const float v[4]);
void setUniformVec2Param(GLuint program, const char* name, Vector2FloatOperator* param);
void setUniformVec4Param(GLuint program, const char* name, Vector4FloatOperator* param);

inline constexpr GLbitfield kEffectAttribBits = GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT |
                                                GL_TRANSFORM_BIT | GL_DEPTH_BUFFER_BIT |
                                                GL_LIGHTING_BIT;
inline constexpr int kMaxEffectUnits = 4;

// How one effect pass differs from the standard one.
struct EffectPass {
  GLuint program = 0;
  // Source textures by unit; unit 0 is the main source.
  GLuint sources[kMaxEffectUnits] = {};
  int unitCount = 1;
  GLbitfield attribBits = kEffectAttribBits;
  GLbitfield clearMask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  // Set after the attributes are pushed, so the pass leaves it unchanged.
  bool setClearColor = false;
  float clearColor[4] = {0, 0, 0, 0};
  bool disableDepthTest = false;
  // Called with the program in use and unit 0 active: sets the sampler and
  // the other uniforms, and any parameter of the source textures.
  std::function<void(GLuint program)> setup;
};

// Draws the pass into `output`, which is first refreshed to `size` (without
// depth), then resolved so drawing continues into the active output. A size
// that is not positive draws nothing and keeps the texture as it is.
void runEffectPass(RenderTexture*& output, RenderSize size, const EffectPass& pass);

}  // namespace pelmar
