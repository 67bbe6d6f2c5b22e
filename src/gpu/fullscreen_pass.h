// The one full-screen pass: a quad over a whole render texture, read from up
// to four source textures, with or without a program. Every effect, the
// rescale and the flood fill's insertion draw through it.
//
//   PassSource        - one source texture on one unit, with the wrap and
//                       filter the pass wants on it (restored afterwards)
//   FullScreenPass    - program, sources, attribute mask, clears, state
//   standardPass      - preset: the effects' pass (their attribute groups
//                       saved, colour and depth cleared, depth test kept)
//   opaqueNoDepthPass - preset: opaque, every attribute saved, no depth test,
//                       the colour cleared to (0, 0, 0, alpha)
//   runFullScreenPass - draws a pass into a texture and comes back to the
//                       previous output (binding and viewport)
//   PassMemo          - what a pass read at its last draw, so an unchanged
//                       pass is not drawn again
//   nextContentRevision - a fresh number for "this texture has new pixels"
//   BorrowedTexture   - a pool texture held for the passes of one update
//   PingPongPair      - two textures an operator keeps and swaps step by step
//
// Work that changes no pixel is left out: the clear of a target that the
// quad then covers wholly (opaque, nothing that drops fragments) is not
// made, and a pass with a PassMemo whose program, uniforms, sources, source
// contents and target are those of its last draw is not drawn again.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "base/gl.h"
#include "gpu/program.h"
#include "gpu/render_texture.h"

namespace pelmar::gpu {

inline constexpr GLbitfield kEffectAttribBits =
    GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT;
inline constexpr int kMaxPassUnits = 4;
// Wrap or filter value meaning: leave the texture's own setting.
inline constexpr GLint kKeep = -1;

struct PassSource {
  GLuint texture = 0;  // a colour or a depth texture; 0 leaves the unit empty
  // Wrap of S and T during the pass: 0 = the standard (clamp-to-edge on unit
  // 0, the texture's own elsewhere), kKeep = the texture's own, else a GL mode.
  GLint wrap = 0;
  // Min and mag filter during the pass: 0 or kKeep = the texture's own.
  GLint filter = 0;
  // A number that changes whenever the texture gets new pixels (its
  // operator's contentRevision); 0 = unknown, the pass is always drawn.
  uint64_t revision = 0;
};

struct FullScreenPass {
  const GpuProgram* program = nullptr;  // null or failed: the fixed-function stages
  // Source textures by unit; unit 0 is the main source.
  PassSource sources[kMaxPassUnits] = {};
  int unitCount = 1;
  GLbitfield attribBits = kEffectAttribBits;
  GLbitfield clearMask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  // Set after the attributes are pushed, so the pass leaves it unchanged.
  bool setClearColor = false;
  float clearColor[4] = {0, 0, 0, 0};
  bool disableDepthTest = false;
  bool disableBlend = true;
  // False: the pass only clears (what a pass whose source could not be
  // prepared leaves).
  bool drawQuad = true;
  // Called once the pass's state is set, unit 0 active and its source bound,
  // before the program is used: fixed-function state of the pass (blending,
  // the current colour, a mip chain of the source). A pass with a state hook
  // keeps its clear and is never skipped by its memo.
  std::function<void()> state;
  // Called with the program in use and unit 0 active: sets the uniforms,
  // through setUniform only (a memo records them to compare).
  std::function<void(const GpuProgram& program)> setup;
};

// The effects' pass with `program`: kEffectAttribBits saved, colour and depth
// cleared with the clear colour found, depth test and blending as found but
// blending off.
FullScreenPass standardPass(const GpuProgram* program);
// Opaque, every attribute saved, no depth test: the colour is cleared to
// (0, 0, 0, clearAlpha) (when the quad does not cover it all).
FullScreenPass opaqueNoDepthPass(const GpuProgram* program, float clearAlpha);

class PassMemo {
 public:
  // Forgets the last draw: the next pass is drawn.
  void forget() { valid_ = false; }

 private:
  friend bool runFullScreenPass(RenderTexture*&, RenderSize, const FullScreenPass&, PassMemo*);
  bool valid_ = false;
  const RenderTexture* output_ = nullptr;
  std::vector<uint32_t> key_, scratch_;
};

// Draws the pass into `output`, first refreshed to `size` (without depth) from
// the pool. The previous framebuffer binding and viewport are bound again
// afterwards, and every texture parameter the pass set on a source is put
// back. A size that is not positive draws nothing and keeps the texture.
// With `memo`, a pass that would draw what its last draw left in the same
// texture is not drawn. Returns whether it drew.
bool runFullScreenPass(RenderTexture*& output, RenderSize size, const FullScreenPass& pass, PassMemo* memo = nullptr);
// The same into a texture the caller holds (a borrowed or ping-pong one).
void runFullScreenPassInto(RenderTexture& output, const FullScreenPass& pass);

// A number no earlier call returned (never 0).
uint64_t nextContentRevision();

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

}  // namespace pelmar::gpu

namespace pelmar {
using gpu::BorrowedTexture;
using gpu::FullScreenPass;
using gpu::kKeep;
using gpu::PassSource;
using gpu::PingPongPair;
}  // namespace pelmar
