// Drawing meshes in a scene.
//
//   drawVertexRun - one run of a mesh's vertex array as GL primitives, with
//                   the context's texture-unit and tangent-attribute settings
//   MeshToScene   - a mesh operator's four runs (points, lines, triangles,
//                   quads), optionally as a billboard facing the viewer
#pragma once
#include "scene/scene_operator.h"
#include "scene/scene_params.h"

namespace pelmar {

struct MeshVertex;
class MeshOperator;

// Draws `count` vertices starting at `first` as `primitive`; nothing for a
// count of 0 or less. The vertex, normal and colour arrays must be enabled.
void drawVertexRun(const SceneRenderContext& context, const MeshVertex* first, int32_t count, GLenum primitive);

class MeshToScene : public SceneOperator {
  PELMAR_OPERATOR(MeshToScene)
 public:
  static constexpr auto kBillboard = paramKey<kParams_MeshToScene, "billboard">();

  MeshToScene() { initParams(kParams); }
  void update() override;
  // Shadow and draw passes: the mesh with the current GL state.
  void drawPass(SceneRenderContext& context) override;

 private:
  MeshOperator* mesh() const;
};

}  // namespace pelmar
