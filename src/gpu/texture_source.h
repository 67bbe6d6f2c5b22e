// What the scene family reads from a render operator: its textures. The
// render family's RenderOperator implements it; scene operators take an input
// as a TextureSource and so need nothing from the render family.
#pragma once
#include "base/gl.h"

namespace pelmar::gpu {

class TextureSource {
 public:
  virtual ~TextureSource() = default;
  // Its colour image as a 2D texture; 0 when it has none. May bring the
  // source up to date (a composition draws itself when dirty).
  virtual GLuint colorTexture() = 0;
  virtual GLuint depthTexture() = 0;
};

}  // namespace pelmar::gpu

namespace pelmar {
using gpu::TextureSource;
}
