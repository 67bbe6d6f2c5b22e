// ExternalMesh: a mesh stored in the show file as indexed tables (positions,
// normals, tangents, binormals, colours, texture coordinates), corner
// references and faces of three or four corners, expanded into the
// non-indexed mesh record when loaded.
#pragma once
#include "mesh/mesh_operator.h"
#include "mesh/mesh_params.h"

namespace pelmar {

class ExternalMesh : public MeshOperator {
  PELMAR_OPERATOR(ExternalMesh)
 public:
  // Reads the mesh record and builds the mesh. Negative counts, indices
  // outside their tables, faces of more than four corners and meshes beyond
  // kMaxMeshVertices fail the reader with a message naming the bad value.
  void load(Reader& reader) override;
  // The mesh is fixed after loading; only dirty inputs are brought up to date.
  void update() override;
};

}  // namespace pelmar
