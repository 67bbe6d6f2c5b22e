// Normal-mapped surfaces.
//
//   SceneNormalMapper - draws its scene input with a GLSL program that
//                       relights every pixel from a normal map (with a
//                       parallax shift from the map's alpha), for up to three
//                       lights with cones, attenuation and filtered shadows
//                       from the spot lights' depth maps
//
// Inputs: the scene, the base colour map and the normal map (RGB = normal,
// A = height), the last two read as texture sources. The shaders are
// normal_mapper.vert and normal_mapper.frag beside this file.
#pragma once
#include "scene/scene_operator.h"
#include "scene/scene_params.h"

namespace pelmar {

class SceneNormalMapper : public SceneOperator {
  PELMAR_OPERATOR(SceneNormalMapper)
 public:
  static constexpr auto kParallax = paramKey<kParams_SceneNormalMapper, "parallax">();
  static constexpr auto kVertexColorIntensity = paramKey<kParams_SceneNormalMapper, "vertexColorIntensity">();

  SceneNormalMapper() { initParams(kParams); }
  // With exactly three inputs: brings them up to date.
  void update() override;
  // Lights pass: the scene input only. Shadow and draw passes: the scene
  // input with the program, textures and shadow maps; every GL state and
  // context field it changes comes back (the shader locations stay).
  void drawPass(SceneRenderContext& context) override;
};

}  // namespace pelmar
