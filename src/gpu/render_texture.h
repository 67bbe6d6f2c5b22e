// Off-screen drawing surfaces shared by the render operators.
//
//   RenderSize          - width and height of an image in pixels
//   RenderTexture       - one framebuffer with an RGBA8 colour texture and an
//                         optional depth texture, single-sample or drawn through
//                         multisampled renderbuffers and resolved by a blit
//   RenderTexturePool   - process-wide list of render textures, lent by size;
//                         free textures not lent for a while are deleted
//   renderTextureBytes  - what a render texture holds, the one size rule the
//                         memory account and the load-time estimate share
//   refreshTexture      - the rule by which an operator keeps its texture at
//                         the size it wants
//   GL limits           - the largest side and sample count a target may ask for
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/gl.h"
#include "base/memory_account.h"

namespace pelmar {
namespace gpu {

struct RenderSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const RenderSize&) const = default;
  bool positive() const { return width > 0 && height > 0; }
};

// Bytes a render texture of this size holds: the RGBA8 colour texture, the
// 24-bit depth texture (stored in four bytes) when it has depth, and with
// samples > 0 the multisampled colour and depth renderbuffers as well.
uint64_t renderTextureBytes(RenderSize size, bool hasDepth, int32_t samples);

class RenderTexture {
 public:
  // Made by the pool only; builds its GL objects at once (and decides on the
  // first construction whether multisampling can be used at all). A charged
  // texture's bytes go to the memory account for `owner`; when the account
  // refuses them, no GL object is made (every name stays 0) and binding it
  // binds the discard output instead.
  RenderTexture(RenderSize size, int32_t useCount, bool hasDepth, bool charged = true, const void* owner = nullptr);
  RenderTexture(const RenderTexture&) = delete;
  RenderTexture& operator=(const RenderTexture&) = delete;

  // Makes the GL objects of the current layout; leaves `framebuffer` (or the
  // multisampled framebuffer's sibling) bound, the texture and renderbuffer
  // bindings as they were.
  void create();
  // Deletes every GL object of the current layout.
  void release();
  // Rebuilds with another sample count or filter; unchanged values do nothing.
  void setSamples(int32_t samples, bool linear);
  // Makes this texture the drawing target with a viewport of its size.
  void bind();
  // Ends drawing into it: resolves the multisampled buffers into the textures.
  // The framebuffer bindings are as before; whoever bound this texture binds
  // the previous output again (gpu::TextureOutputScope does).
  void resolve();

  // Whether this texture draws through the multisampled renderbuffers.
  bool multisampled() const;
  // Whether its GL objects exist (false after a refused charge).
  bool made() const { return framebuffer != 0; }
  // Bytes charged for it now; whether it is charged at all.
  uint64_t chargedBytes() const { return charge_.bytes(); }
  bool charged() const { return charged_; }

  int32_t width;
  int32_t height;
  GLuint framebuffer = 0;
  GLuint colorTexture = 0;
  GLuint msDepthBuffer = 0;
  GLuint depthTexture = 0;
  GLuint msColorBuffer = 0;
  GLuint msFramebuffer = 0;
  int32_t samples = 0;
  bool linearFilter = true;
  bool hasDepth;
  int32_t useCount;
  // The pool's frame count when it was last lent or given back.
  uint64_t lastUsed = 0;
  const void* owner;

 private:
  bool charged_;
  MemoryCharge charge_;
  void createSingleSample();
  void createMultisample();
  void attachDepthTexture(GLint filter);
};

// Whether multisampled render textures are possible; decided once, by the
// first RenderTexture, from the context's extensions and entry points.
enum class MultisampleSupport { Unknown, Supported, Unsupported };
MultisampleSupport multisampleSupport();

class RenderTexturePool {
 public:
  static RenderTexturePool& instance();

  // The first free texture of exactly this size and depth setting, now held
  // once more; otherwise a new one, held once, appended to the pool. (A
  // target that draws a scene needs depth: lending it a texture without one
  // would draw the scene untested and hand 0 to the depth effects.) A new
  // texture is charged for `owner` (null: the thread's current owner);
  // `charged` false is for the engine's own 1 × 1 discard target only.
  RenderTexture* acquire(RenderSize size, bool hasDepth, const void* owner = nullptr, bool charged = true);
  // The holder lets go: the use count drops and the holder's pointer is
  // cleared. The texture stays in the pool with its GL objects.
  static void giveBack(RenderTexture*& held);

  size_t size() const { return textures_.size(); }
  // Ends a frame of the show: free textures that were not lent in the last
  // kIdleFrames frames are deleted, and of the free ones not lent in this
  // frame at most kMaxIdle are kept (the most recently used), so sizes that
  // a curve sweeps through do not pile up. Their bytes are credited.
  void endFrame();
  static constexpr uint64_t kIdleFrames = 120;
  static constexpr size_t kMaxIdle = 8;
  // Bytes charged for every texture in the pool.
  uint64_t chargedBytes() const;
  // Deletes every texture's GL objects and empties the pool: only when the
  // context goes away and no operator holds a texture any more.
  void releaseAll();
  const RenderTexture* at(size_t i) const { return textures_[i].get(); }

 private:
  std::vector<std::unique_ptr<RenderTexture>> textures_;
  uint64_t frame_ = 1;
};

// Keeps `held` at the wanted size and depth setting: a texture that differs
// in either is given back, and when none is held a fitting one is acquired.
void refreshTexture(RenderTexture*& held, RenderSize wanted, bool hasDepth, const void* owner = nullptr);

// Largest side of a render texture the context can make (the smaller of the
// texture and renderbuffer limits), and the largest multisample count.
int32_t maxRenderTextureSide();
int32_t maxRenderSamples();

}  // namespace gpu

// The render family and the scene family name these without the prefix.
using gpu::maxRenderSamples;
using gpu::maxRenderTextureSide;
using gpu::MultisampleSupport;
using gpu::multisampleSupport;
using gpu::refreshTexture;
using gpu::RenderSize;
using gpu::RenderTexture;
using gpu::renderTextureBytes;
using gpu::RenderTexturePool;

}  // namespace pelmar
