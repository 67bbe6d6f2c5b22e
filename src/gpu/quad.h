// The full-screen quad every texture pass draws.
#pragma once

namespace pelmar::gpu {

// One quad with texture (0,0)..(1,1) on vertices (-1,-1)..(1,1), counter-clockwise.
void drawTexturedQuad();

}  // namespace pelmar::gpu

namespace pelmar {
using gpu::drawTexturedQuad;
}
