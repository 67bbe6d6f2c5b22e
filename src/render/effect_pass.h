// The one full-screen shader pass every post-processing operator runs,
// described by a small record of how it differs from the standard pass, and
// the textures an effect borrows for its passes.
//
//   EffectSource    - one source texture on one unit, with the wrap and
//                     filter the pass wants on it (restored afterwards)
//   EffectPass      - program, sources, attribute mask, clears, setup
//   runEffectPass   - draws a pass into a texture and comes back to the
//                     previous output (binding and viewport)
//   BorrowedTexture - a pool texture held for the passes of one update
//   PingPongPair    - two textures an operator keeps and swaps step by step
#pragma once
#include <functional>

#include "base/gl.h"
#include "gpu/program.h"
#include "gpu/render_texture.h"

namespace pelmar {

inline constexpr GLbitfield kEffectAttribBits = GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT |
                                                GL_TRANSFORM_BIT | GL_DEPTH_BUFFER_BIT |
                                                GL_LIGHTING_BIT;
inline constexpr int kMaxEffectUnits = 4;
// Wrap or filter value meaning: leave the texture's own setting.
inline constexpr GLint kKeep = -1;

struct EffectSource {
  GLuint texture = 0;  // a colour or a depth texture; 0 leaves the unit empty
  // Wrap of S and T during the pass: 0 = the standard (clamp-to-edge on unit
  // 0, the texture's own elsewhere), kKeep = the texture's own, else a GL mode.
  GLint wrap = 0;
  // Min and mag filter during the pass: 0 or kKeep = the texture's own.
  GLint filter = 0;
};

struct EffectPass {
  const gpu::GpuProgram* program = nullptr;  // null or failed: no program
  // Source textures by unit; unit 0 is the main source.
  EffectSource sources[kMaxEffectUnits] = {};
  int unitCount = 1;
  GLbitfield attribBits = kEffectAttribBits;
  GLbitfield clearMask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  // Set after the attributes are pushed, so the pass leaves it unchanged.
  bool setClearColor = false;
  float clearColor[4] = {0, 0, 0, 0};
  bool disableDepthTest = false;
  // Called with the program in use and unit 0 active: sets the uniforms.
  std::function<void(const gpu::GpuProgram& program)> setup;
};

// Draws the pass into `output`, first refreshed to `size` (without depth) from
// the pool. The previous framebuffer binding and viewport are bound again
// afterwards, and every texture parameter the pass set on a source is put
// back. A size that is not positive draws nothing and keeps the texture.
void runEffectPass(RenderTexture*& output, RenderSize size, const EffectPass& pass);
// The same into a texture the caller holds (a borrowed or ping-pong one).
void runEffectPassInto(RenderTexture& output, const EffectPass& pass);

class BorrowedTexture {
 public:
  // Acquires a texture of `size` (none when the size is not positive).
  explicit BorrowedTexture(RenderSize size, bool hasDepth = false);
  ~BorrowedTexture() { RenderTexturePool::giveBack(texture_); }
  BorrowedTexture(const BorrowedTexture&) = delete;
  BorrowedTexture& operator=(const BorrowedTexture&) = delete;
  RenderTexture* get() const { return texture_; }

 private:
  RenderTexture* texture_ = nullptr;
};

class PingPongPair {
 public:
  ~PingPongPair() { release(); }
  // Keeps both textures at `size` (a texture of another size is traded).
  void refresh(RenderSize size);
  // Gives both back to the pool.
  void release();
  // The newest state and the one the next step draws into.
  RenderTexture* newest() const { return newest_; }
  RenderTexture* next() const { return next_; }
  // After a step drew into next(): it becomes the newest.
  void swap() { std::swap(newest_, next_); }

 private:
  RenderTexture* newest_ = nullptr;
  RenderTexture* next_ = nullptr;
};

}  // namespace pelmar
