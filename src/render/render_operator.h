// What every render operator shares.
//
//   RenderOperator   - base class: draw, finish, colour and depth textures,
//                      borrowed render texture, output size (inherited from
//                      input 0)
//   setUniform...    - uniform setters by location (the locations come from
//                      the class's gpu::GpuProgram, looked up once)
//
// The effect pass is in gpu/fullscreen_pass.h; render textures, the pool, the
// output stack, programs and the GL state scopes are in src/gpu.
#pragma once
#include <cstdint>

#include "base/gl.h"
#include "gpu/output.h"
#include "gpu/quad.h"
#include "gpu/render_texture.h"
#include "gpu/texture_source.h"
#include "gpu/uniforms.h"
#include "graph/operator.h"
#include "graph/profiler.h"

namespace pelmar {

class IntOperator;
class FloatOperator;
class Vector2FloatOperator;
class Vector4FloatOperator;

class RenderOperator : public Operator, public gpu::TextureSource {
 public:
  bool isRenderable() const override { return true; }

  // Brings this operator up to date and draws its result into whatever
  // framebuffer is bound (a profiler slice when the profiler records).
  void draw() {
    profile::Slice slice(this, profile::Kind::Draw);
    onDraw();
  }
  // End of a target's use; only render targets act on it.
  virtual void finish() {}
  GLuint colorTexture() override;
  // Input 0's depth texture when there is an input, otherwise the own one.
  GLuint depthTexture() override;
  virtual RenderTexture* renderTexture() { return texture_; }
  // Input 0's output size when there is an input, otherwise the own size.
  virtual RenderSize outputSize();
  // A number that changes whenever colorTexture() or depthTexture() may give
  // new pixels (read it after them: reading a texture may draw it). 0 means
  // unknown: a reader must take the pixels as new at every read. Classes
  // whose texture changes only where they say so override it.
  virtual uint64_t contentRevision() { return 0; }
  // The same for depthTexture(): that of input 0 when there is one (its
  // depth is what this one hands on), otherwise contentRevision(). Classes
  // with a depth of their own override it with contentRevision().
  virtual uint64_t depthRevision();

 protected:
  // What draw does for the class. Base: its colour texture as a full-screen
  // quad, alpha-blended.
  virtual void onDraw();
  // Input i as a render operator; null when missing or of another family.
  RenderOperator* renderInput(size_t i) const { return inputAs<RenderOperator>(this, i); }

  RenderTexture* texture_ = nullptr;  // borrowed from the pool
  RenderSize size_{};
};

// The value-typed setters (gpu/uniforms.h), and the same for a parameter's
// value: each sets the uniform at `location` in the program in use; -1 is
// ignored by GL.
using gpu::setUniform;
void setUniform(GLint location, IntOperator* param);
void setUniform(GLint location, FloatOperator* param);
void setUniform(GLint location, Vector2FloatOperator* param);
void setUniform(GLint location, Vector4FloatOperator* param);

}  // namespace pelmar
