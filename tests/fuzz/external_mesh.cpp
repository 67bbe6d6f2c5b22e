// Fuzz target of the external mesh record: any bytes are read as
// ExternalMesh's record (indexed tables, corner references, faces, then the
// embedded parameters). Whatever the bytes, loading must stop with an error
// or give a mesh whose every corner can be read, within kMaxMeshVertices.
//
// The corpus (corpus/external_mesh/) holds the meshes of the repository's
// shows and a few damaged ones.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "graph/reader.h"
#include "mesh/external_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelmar;
  Reader reader(data, size);
  ExternalMesh mesh;
  mesh.load(reader);
  if (reader.failed()) return 0;
  mesh.update();
  const MeshData& m = mesh.mesh();
  const int64_t total = meshVertexTotal(m.pointCount, m.lineCount, m.triangleCount, m.quadCount);
  if (m.pointCount < 0 || m.lineCount < 0 || m.triangleCount < 0 || m.quadCount < 0 ||
      total != int64_t(m.vertices.size()) || total > kMaxMeshVertices) {
    std::fprintf(stderr, "external_mesh: counts %d %d %d %d for %zu vertices\n", m.pointCount, m.lineCount,
                 m.triangleCount, m.quadCount, m.vertices.size());
    std::abort();
  }
  return 0;
}
