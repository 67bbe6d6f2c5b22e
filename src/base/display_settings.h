// DisplaySettings: the viewer's choices of resolution, full screen, multisampling,
// quality and aspect ratio, filled by the setup dialog or the command line and
// read by the window, the loader and (through bound float operators) the graph.
#pragma once
#include <cstdint>

namespace pelmar {

struct DisplaySettings {
  int32_t samples = 2;  // 0, 2 or 4
  int32_t width = 1024;
  int32_t height = 768;
  int32_t quality = 2;  // 0 "Poor" ... 4 "Ultra"
  uint8_t fullScreen = 1;
  float aspectRatio = 1.3333334f;
  uint8_t msLinear = 1;
  uint8_t vertexTextures = 0;  // set at start-up from the card's vertex texture units
};

}  // namespace pelmar
